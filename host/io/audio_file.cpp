#include "io/audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "base/host_error.h"
#include "sonquet/adapters/pcm16.h"
#include "sonquet/adapters/pcm24.h"

namespace sonquet::host {
namespace {

// Samples converted, or gathered, at a time: buffers of one size whatever
// the channels.
constexpr int64_t kPieceSamples = 1 << 16;

// How a file is named in messages: as the user gave it.
std::string Name(const std::filesystem::path& path) { return path.string(); }

SampleResolution ResolutionOf(int encoding) {
  switch (encoding) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_DWVW_24:
      return SampleResolution::kPcm24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
      return SampleResolution::kPcm32;
    case SF_FORMAT_FLOAT:
      return SampleResolution::kFloat;
    case SF_FORMAT_DOUBLE:
      return SampleResolution::kDouble;
    default:
      return SampleResolution::kSixteenOrLess;
  }
}

}  // namespace

std::string ResolutionName(SampleResolution resolution) {
  switch (resolution) {
    case SampleResolution::kPcm24:
      return "24-bit";
    case SampleResolution::kPcm32:
      return "32-bit";
    case SampleResolution::kFloat:
      return "float";
    case SampleResolution::kDouble:
      return "double";
    case SampleResolution::kSixteenOrLess:
      break;
  }
  return "16-bit";
}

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
  if (const std::optional<int64_t> sizeOffset = OverstatedAuSizeOffset(fd)) {
    // Read as "size unknown", libsndfile takes what is there, as sox does.
    patched_ = std::make_unique<HeaderPatchedFile>(fd, *sizeOffset,
                                                   HeaderPatchedFile::Patch{0xFF, 0xFF, 0xFF, 0xFF});
    file_ = patched_->Open(&sfInfo);
  } else if (const std::optional<CafSizePatch> caf = OverstatedCafSize(fd)) {
    // libsndfile refuses a cut CAF; stated as what it holds, it reads that.
    HeaderPatchedFile::Patch bytes(8);
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<unsigned char>(caf->size >> (8 * (7 - i)));
    }
    patched_ = std::make_unique<HeaderPatchedFile>(fd, caf->offset, bytes);
    file_ = patched_->Open(&sfInfo);
  } else {
    file_ = sf_open_fd(fd, SFM_READ, &sfInfo, SF_TRUE);
    // libsndfile does not close the descriptor when the open fails.
    if (file_ == nullptr) ::close(fd);
  }
  if (file_ == nullptr) {
    throw RuntimeFailure(Name(path) + ": not a readable audio file: " + sf_strerror(nullptr));
  }
  if (sfInfo.channels <= 0 || sfInfo.samplerate <= 0) {
    sf_close(file_);
    file_ = nullptr;
    throw RuntimeFailure(Name(path) + ": unsupported audio file: no channels or no sample rate");
  }
  std::vector<int> map(static_cast<size_t>(sfInfo.channels));
  if (sf_command(file_, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                 static_cast<int>(map.size() * sizeof(int))) == SF_TRUE) {
    channelMap_ = std::move(map);
  }
  int ownFd = fd;
  if (const std::optional<int64_t> dataAt = UnstatedDataOffset(fd, sfInfo); dataAt && !patched_) {
    // Read to the end of the file as raw samples of the same encoding.
    ownFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (ownFd >= 0) {
      const SF_INFO stated = sfInfo;
      sf_close(std::exchange(file_, nullptr));
      patched_ = std::make_unique<HeaderPatchedFile>(ownFd, *dataAt);
      char magic[4] = {};
      const bool bigEndian = ::pread(ownFd, magic, 4, 0) == 4 && std::memcmp(magic, "RIFX", 4) == 0;
      SF_INFO raw{};
      raw.samplerate = sfInfo.samplerate;
      raw.channels = sfInfo.channels;
      raw.format = SF_FORMAT_RAW | (sfInfo.format & SF_FORMAT_SUBMASK) |
                   (bigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);
      file_ = patched_->Open(&raw);
      if (file_ == nullptr) {
        throw RuntimeFailure(Name(path) + ": not a readable audio file: " + sf_strerror(nullptr));
      }
      sfInfo = stated;
      sfInfo.frames = raw.frames;
    } else {
      ownFd = fd;
    }
  }
  // Ogg and Opus streams without their end report the largest count.
  format_.frames = sfInfo.frames > 0 && sfInfo.frames < SF_COUNT_MAX ? sfInfo.frames : 0;
  format_.sampleRate = sfInfo.samplerate;
  format_.channels = sfInfo.channels;
  format_.resolution = ResolutionOf(sfInfo.format & SF_FORMAT_SUBMASK);
  // The descriptor is libsndfile's now, but pread leaves its position be.
  stated_ = ReadStatedLength(ownFd, sfInfo);
}

AudioReader::~AudioReader() {
  if (file_ != nullptr) sf_close(file_);
}

template <typename Sample, typename Convert>
int64_t AudioReader::ReadConverted(Sample* samples, int64_t frames, Convert convert) {
  // In pieces of a fixed size, so that a large request takes no more
  // memory than the samples it fills.
  const int64_t pieceFrames = std::max<int64_t>(1, kPieceSamples / format_.channels);
  floatBuffer_.resize(static_cast<size_t>(std::min(frames, pieceFrames) * format_.channels));
  int64_t got = 0;
  while (got < frames) {
    const sf_count_t piece =
        sf_readf_double(file_, floatBuffer_.data(), std::min(pieceFrames, frames - got));
    if (piece <= 0) {
      if (piece < 0 && got == 0) got = piece;
      break;
    }
    Sample* out = samples + got * format_.channels;
    const auto count = static_cast<size_t>(piece * format_.channels);
    for (size_t i = 0; i < count; ++i) out[i] = convert(floatBuffer_[i]);
    got += piece;
  }
  return got;
}

// A wide sample goes to the nearest 16-bit step, halves to even (unbiased,
// as to 24 bits), clamped at full scale. libsndfile's own short conversion
// floors integers, a -1/2 LSB bias that a filter's DC gain multiplies, and
// scales floats by the file's peak or not at all.
int64_t AudioReader::Read(int16_t* samples, int64_t frames) {
  if (broken_) return 0;
  const sf_count_t got = format_.resolution != SampleResolution::kSixteenOrLess
                             ? ReadConverted(samples, frames, adapters::Pcm16FromFloat)
                             : sf_readf_short(file_, samples, frames);
  return Counted(got);
}

// A stream that stops decoding part way (a cut FLAC) ends there: what came
// before is processed, as sox and ffmpeg do, and ShortfallWarning tells.
int64_t AudioReader::Counted(int64_t got) {
  if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR) {
    if (framesRead_ + std::max<int64_t>(got, 0) == 0) {
      throw RuntimeFailure(Name(path_) + ": cannot decode: " + sf_strerror(file_));
    }
    broken_ = true;
    got = std::max<int64_t>(got, 0);
  }
  framesRead_ += got;
  return got;
}

// Every width as doubles: libsndfile scales integers by a power of two,
// exactly, so one rounding serves them all.
int64_t AudioReader::Read(int32_t* samples, int64_t frames) {
  if (broken_) return 0;
  const int64_t got =
      headroom_ ? ReadConverted(samples, frames, adapters::Pcm24FromRealWithHeadroom<double>)
                : ReadConverted(samples, frames, adapters::Pcm24FromFloat);
  return Counted(got);
}

std::string AudioReader::ShortfallWarning() const {
  const std::string prefix = Name(path_) + ": premature end of file: ";
  const std::string suffix = "; all of those are processed";
  if (stated_.endMissing) {
    return prefix + "the stream stops before its last page, after " +
           std::to_string(framesRead_) + " frames" + suffix;
  }
  if (framesRead_ >= stated_.frames) {
    if (!broken_) return {};
    return prefix + "the stream cannot be decoded after " + std::to_string(framesRead_) +
           " frames" + suffix;
  }
  return prefix + "the header promises " + std::to_string(stated_.frames) +
         " frames, the file holds " + std::to_string(framesRead_) + suffix;
}

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

namespace {

template <typename Data>
Data ReadWhole(const std::filesystem::path& path) {
  AudioReader reader(path);
  Data data;
  data.format = reader.format();
  const int64_t chunkFrames = std::max<int64_t>(1, kPieceSamples / data.format.channels);
  decltype(data.samples) chunk(static_cast<size_t>(chunkFrames * data.format.channels));
  for (int64_t got; (got = reader.Read(chunk.data(), chunkFrames)) > 0;) {
    data.samples.insert(data.samples.end(), chunk.begin(),
                        chunk.begin() + got * data.format.channels);
  }
  data.format.frames = static_cast<int64_t>(data.samples.size()) / data.format.channels;
  return data;
}

}  // namespace

AudioData ReadAudioFile(const std::filesystem::path& path) { return ReadWhole<AudioData>(path); }

AudioData24 ReadAudioFile24(const std::filesystem::path& path) {
  return ReadWhole<AudioData24>(path);
}

void WriteAudioFile(const std::filesystem::path& path, const AudioData& data) {
  const int64_t frames = static_cast<int64_t>(data.samples.size()) / data.format.channels;
  AudioWriter writer(path, data.format.sampleRate, data.format.channels);
  writer.Write(data.samples.data(), frames);
  writer.Commit();
}

}  // namespace sonquet::host
