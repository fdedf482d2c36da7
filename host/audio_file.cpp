/*
 * Reads and writes audio for the host through libsndfile. AudioReader opens a file by descriptor,
 * rejects directories and files without channels or a sample rate, records the format and whether
 * samples are stored as float or double, and then hands out 16-bit frames block by block. It
 * counts the frames it delivers so that ShortfallWarning can compare them with what a WAV data
 * chunk promised. ReadAudioFile drains a reader into memory in chunks, and WriteAudioFile hands a
 * whole buffer to an AudioWriter and commits it.
 */
#include "audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host_error.h"
#include "sonquet/adapters/pcm16.h"

namespace sonquet::host {
namespace {

// How a file is named in messages: as the user gave it.
std::string Name(const std::filesystem::path& path) { return path.string(); }

// The frames a WAV file's data chunk says it holds, or 0 when that is
// unknown: other containers, encodings without a fixed frame size, and the
// sizes a writer that could not seek back leaves (0 or all ones).
int64_t PromisedFrames(SNDFILE* file, const SF_INFO& info) {
  const int container = info.format & SF_FORMAT_TYPEMASK;
  if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) return 0;
  int64_t bytesPerSample = 0;
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8: bytesPerSample = 1; break;
    case SF_FORMAT_PCM_16: bytesPerSample = 2; break;
    case SF_FORMAT_PCM_24: bytesPerSample = 3; break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: bytesPerSample = 4; break;
    case SF_FORMAT_DOUBLE: bytesPerSample = 8; break;
    default: return 0;
  }
  // The iterator looks the chunk up by its four-byte id alone.
  SF_CHUNK_INFO wanted{};
  std::memcpy(wanted.id, "data", 4);
  wanted.id_size = 4;
  SF_CHUNK_ITERATOR* chunk = sf_get_chunk_iterator(file, &wanted);
  if (chunk == nullptr) return 0;
  SF_CHUNK_INFO found{};
  if (sf_get_chunk_size(chunk, &found) != SF_ERR_NO_ERROR) return 0;
  if (found.datalen == 0 || found.datalen >= 0xFFFFFFF0u) return 0;
  // Integer division drops a trailing partial frame: for example, 4002 bytes of 16-bit stereo give
  // 4002 / (2 * 2) = 1000 frames.
  return static_cast<int64_t>(found.datalen) / (bytesPerSample * info.channels);
}

}  // namespace

AudioReader::AudioReader(const std::filesystem::path& path) : path_(path) {
  // Opened here rather than by libsndfile so a missing or unreadable file is
  // reported with the system's own reason.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw RuntimeFailure(Name(path) + ": cannot open: " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw RuntimeFailure(Name(path) + ": is a directory, not an audio file");
  }
  SF_INFO sfInfo{};
  // With SF_TRUE, sf_close also closes the descriptor, so on success the descriptor belongs to
  // file_.
  file_ = sf_open_fd(fd, SFM_READ, &sfInfo, SF_TRUE);
  if (file_ == nullptr) {
    // libsndfile does not close the descriptor when the open fails.
    const std::string reason = sf_strerror(nullptr);
    ::close(fd);
    throw RuntimeFailure(Name(path) + ": not a readable audio file: " + reason);
  }
  if (sfInfo.channels <= 0 || sfInfo.samplerate <= 0) {
    sf_close(file_);
    file_ = nullptr;
    throw RuntimeFailure(Name(path) + ": unsupported audio file: no channels or no sample rate");
  }
  // A count libsndfile cannot give is held at 0.
  format_.frames = sfInfo.frames > 0 ? sfInfo.frames : 0;
  format_.sampleRate = sfInfo.samplerate;
  format_.channels = sfInfo.channels;
  const int encoding = sfInfo.format & SF_FORMAT_SUBMASK;
  // Float and double data are read as doubles and converted in Read rather than read as shorts.
  floatSamples_ = encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE;
  promisedFrames_ = PromisedFrames(file_, sfInfo);
}

AudioReader::~AudioReader() {
  if (file_ != nullptr) sf_close(file_);
}

int64_t AudioReader::Read(int16_t* samples, int64_t frames) {
  sf_count_t got = 0;
  if (floatSamples_) {
    // The buffer is resized on every call to frames times channels: 64 frames of stereo need 128
    // doubles.
    floatBuffer_.resize(static_cast<size_t>(frames * format_.channels));
    got = sf_readf_double(file_, floatBuffer_.data(), frames);
    // A negative count is clamped to 0, so nothing is copied before the check below throws.
    const auto count = static_cast<size_t>(std::max<sf_count_t>(got, 0) * format_.channels);
    for (size_t i = 0; i < count; ++i) samples[i] = adapters::Pcm16FromFloat(floatBuffer_[i]);
  } else {
    got = sf_readf_short(file_, samples, frames);
  }
  // A decoder error throws even when some frames came back, and framesRead_ then stays as it was.
  if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR) {
    throw RuntimeFailure(Name(path_) + ": cannot decode: " + sf_strerror(file_));
  }
  framesRead_ += got;
  return got;
}

std::string AudioReader::ShortfallWarning() const {
  // A promise of 0 (unknown) never warns; a promise of 1000 frames with 900 read does.
  if (framesRead_ >= promisedFrames_) return {};
  return "warning: " + Name(path_) + ": premature end of file: the header promises " +
         std::to_string(promisedFrames_) + " frames, the file holds " +
         std::to_string(framesRead_) + "; all of those are processed";
}

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  // Any error, such as a path that does not exist, counts as not the same file.
  return !error && same;
}

AudioData ReadAudioFile(const std::filesystem::path& path) {
  AudioReader reader(path);
  AudioData data;
  data.format = reader.format();
  constexpr int64_t kChunkFrames = 65536;
  std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames * data.format.channels));
  for (int64_t got; (got = reader.Read(chunk.data(), kChunkFrames)) > 0;) {
    data.samples.insert(data.samples.end(), chunk.begin(),
                        chunk.begin() + got * data.format.channels);
  }
  // The frame count is recomputed from the frames actually decoded, not taken from the header.
  data.format.frames = static_cast<int64_t>(data.samples.size()) / data.format.channels;
  return data;
}

void WriteAudioFile(const std::filesystem::path& path, const AudioData& data) {
  // Samples of an incomplete last frame are left out, and data.format.channels must not be 0.
  const int64_t frames = static_cast<int64_t>(data.samples.size()) / data.format.channels;
  AudioWriter writer(path, data.format.sampleRate, data.format.channels);
  writer.Write(data.samples.data(), frames);
  writer.Commit();
}

}  // namespace sonquet::host
