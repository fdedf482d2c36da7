#include "io/audio_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "base/host_error.h"
#include "base/interruption.h"
#include "sonquet/adapters/pcm24.h"

namespace sonquet::host {
namespace {

OutputSink& Sink(void* data) { return *static_cast<OutputSink*>(data); }

sf_count_t SinkLength(void* data) {
  OutputSink& sink = Sink(data);
  if (sink.direct) return sink.position;
  struct stat info {};
  return ::fstat(sink.fd, &info) == 0 ? info.st_size : -1;
}

sf_count_t SinkSeek(sf_count_t offset, int whence, void* data) {
  OutputSink& sink = Sink(data);
  if (!sink.direct) return ::lseek(sink.fd, offset, whence);
  const sf_count_t target = whence == SEEK_CUR ? sink.position + offset : offset;
  if (whence == SEEK_END || target != sink.position) {
    errno = ESPIPE;
    return -1;
  }
  return sink.position;
}

sf_count_t SinkRead(void* buffer, sf_count_t count, void* data) {
  OutputSink& sink = Sink(data);
  if (sink.direct) return 0;
  const ssize_t got = ::read(sink.fd, buffer, static_cast<size_t>(count));
  return got < 0 ? 0 : got;
}

sf_count_t WriteAll(OutputSink& sink, const char* bytes, sf_count_t count) {
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t wrote = ::write(sink.fd, bytes + done, static_cast<size_t>(count - done));
    // A signal that would end the host ends a write to a stalled reader too.
    if (wrote < 0 && errno == EINTR && PendingInterruption() == 0) continue;
    if (wrote <= 0) {
      if (sink.error == 0) sink.error = wrote < 0 ? errno : ENOSPC;
      break;
    }
    done += wrote;
  }
  return done;
}

// Enough for libsndfile's RF64 header up to its data chunk.
constexpr sf_count_t kStartBytes = 512;

// Kept so the header can be mended without reading OUT back: standard
// output may be open for writing only.
void KeepStart(OutputSink& sink, const char* bytes, sf_count_t count) {
  const sf_count_t at = ::lseek(sink.fd, 0, SEEK_CUR);
  if (at < 0 || at >= kStartBytes) return;
  const auto kept = static_cast<size_t>(std::min(count, kStartBytes - at));
  const auto offset = static_cast<size_t>(at);
  if (sink.start.size() < offset + kept) sink.start.resize(offset + kept);
  sink.start.replace(offset, kept, bytes, kept);
}

sf_count_t SinkWrite(const void* buffer, sf_count_t count, void* data) {
  OutputSink& sink = Sink(data);
  const auto* bytes = static_cast<const char*>(buffer);
  sf_count_t done = 0;
  if (!sink.direct) KeepStart(sink, bytes, count);
  if (sink.header.empty()) {
    done = WriteAll(sink, bytes, count);
  } else {
    // The header goes out with the first samples in one write: a reader
    // that knows a stream by its first read (sox) then finds both.
    std::string first = std::exchange(sink.header, {});
    const auto headerBytes = static_cast<sf_count_t>(first.size());
    first.append(bytes, static_cast<size_t>(count));
    done = std::max<sf_count_t>(0, WriteAll(sink, first.data(), headerBytes + count) - headerBytes);
  }
  sink.position += done;
  return done;
}

sf_count_t SinkTell(void* data) {
  OutputSink& sink = Sink(data);
  return sink.direct ? sink.position : ::lseek(sink.fd, 0, SEEK_CUR);
}

SF_VIRTUAL_IO gSinkIo = {SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};

void PutLittle(std::string& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutBig(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

// The lengths a stream's header gives, which it cannot know: all ones for
// AU, as its format defines; for WAV the value sox writes to a pipe, which
// sox then reads to the end of the stream without a warning.
constexpr uint32_t kUnknownAuLength = 0xFFFFFFFF;
constexpr uint32_t kUnknownWavLength = 0x7FFFF000;
constexpr uint32_t kWavHeaderBytesAfterRiffLength = 36;

uint32_t SampleBytes(OutputEncoding encoding) {
  switch (encoding) {
    case OutputEncoding::kPcm24:
      return 3;
    case OutputEncoding::kFloat:
      return 4;
    case OutputEncoding::kDouble:
      return 8;
    case OutputEncoding::kPcm16:
      break;
  }
  return 2;
}

bool IsFloat(OutputEncoding encoding) {
  return encoding == OutputEncoding::kFloat || encoding == OutputEncoding::kDouble;
}

// The header of a stream whose length is not known when it starts; the
// samples follow as raw PCM of the container's byte order.
std::string StreamHeader(const OutputType& type, OutputEncoding encoding, int32_t sampleRate,
                         int32_t channels) {
  const auto rate = static_cast<uint32_t>(sampleRate);
  const auto count = static_cast<uint32_t>(channels);
  const uint32_t sampleBytes = SampleBytes(encoding);
  std::string bytes;
  if (type.name == "wav") {
    // A float format's fmt chunk carries an extension size, here 0.
    const uint32_t extension = IsFloat(encoding) ? 2 : 0;
    bytes += "RIFF";
    PutLittle(bytes, kUnknownWavLength + kWavHeaderBytesAfterRiffLength + extension, 4);
    bytes += "WAVEfmt ";
    PutLittle(bytes, 16 + extension, 4);
    PutLittle(bytes, IsFloat(encoding) ? 3 : 1, 2);  // IEEE float or integer PCM
    PutLittle(bytes, count, 2);
    PutLittle(bytes, rate, 4);
    PutLittle(bytes, rate * count * sampleBytes, 4);
    PutLittle(bytes, count * sampleBytes, 2);
    PutLittle(bytes, 8 * sampleBytes, 2);
    if (extension != 0) PutLittle(bytes, 0, 2);
    bytes += "data";
    PutLittle(bytes, kUnknownWavLength, 4);
  } else if (type.name == "au") {
    bytes += ".snd";
    PutBig(bytes, 28);  // where the samples start
    PutBig(bytes, kUnknownAuLength);
    // 16-bit, 24-bit linear PCM; float, double.
    constexpr uint32_t kAuEncodings[] = {3, 4, 6, 7};
    PutBig(bytes, kAuEncodings[static_cast<int>(encoding)]);
    PutBig(bytes, rate);
    PutBig(bytes, count);
    PutBig(bytes, 0);  // an empty note: the format asks for at least four bytes
  }
  return bytes;
}

// The most a RIFF header's 32-bit sizes state: short of the all-ones values
// readers take for "unknown". SONQUET_HOST_TEST_RIFF_LIMIT lowers it: a
// test seam, so tests reach RF64 without writing 4 GiB.
uint64_t RiffLimit() {
  constexpr uint64_t kRiffLimit = 0xFFFFFFEF;
  const char* text = std::getenv("SONQUET_HOST_TEST_RIFF_LIMIT");
  if (text == nullptr || *text == '\0') return kRiffLimit;
  char* end = nullptr;
  const unsigned long long limit = std::strtoull(text, &end, 10);
  return *end == '\0' ? std::min<uint64_t>(limit, kRiffLimit) : kRiffLimit;
}

uint64_t Little(const std::string& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size; i-- > 0;) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

void PutLittleAt(std::string& bytes, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

int StreamSampleFormat(const OutputType& type, OutputEncoding encoding) {
  const int endian = type.name == "au" ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE;
  const int raw = FormatFor(*OutputTypeNamed("raw"), encoding);
  return (raw & ~SF_FORMAT_ENDMASK) | endian;
}

}  // namespace

AudioWriter::AudioWriter(const std::filesystem::path& destination, const OutputType& type,
                         int32_t sampleRate, int32_t channels, bool force,
                         OutputEncoding encoding)
    : type_(type),
      channels_(channels),
      writtenSampleRate_(WrittenSampleRate(type, sampleRate, channels, destination)),
      target_(destination, force),
      encoding_(encoding) {
  const std::string name = destination.string();
  if (target_.direct() && !type.streamable) {
    throw UsageError(name + ": a stream, device or FIFO takes only wav, au or raw, not " +
                     std::string(type.name) + " (see --output-type)");
  }
  SF_INFO info{};
  info.samplerate = writtenSampleRate_;
  info.channels = channels;
  info.format = FormatFor(type, encoding);
  // RF64 holds any size; a small file is made plain WAV when closed.
  if (IsWav() && !target_.direct()) {
    info.format = (info.format & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_RF64;
  }
  if (sf_format_check(&info) == SF_FALSE) {
    throw RuntimeFailure(name + ": this file type cannot hold " + std::to_string(channels) +
                         " channels at " + std::to_string(sampleRate) + " Hz");
  }
  if (writtenSampleRate_ != sampleRate) {
    resampler_ = std::make_unique<OutputResampler>(sampleRate, writtenSampleRate_, channels,
                                                   encoding != OutputEncoding::kPcm16);
  }
  sink_.fd = target_.fd();
  sink_.direct = target_.direct();
  if (sink_.direct) {
    // libsndfile sees a stream of samples alone; the sink puts the header
    // before them.
    sink_.header = StreamHeader(type, encoding, sampleRate, channels);
    info.format = StreamSampleFormat(type, encoding);
  }
  file_ = sf_open_virtual(&gSinkIo, SFM_WRITE, &info, &sink_);
  if (file_ == nullptr) {
    throw RuntimeFailure(name + ": cannot write: " + sf_strerror(nullptr));
  }
}

AudioWriter::AudioWriter(const std::filesystem::path& destination, int32_t sampleRate,
                         int32_t channels)
    : AudioWriter(destination, ChooseOutputType(destination, ""), sampleRate, channels) {}

AudioWriter::~AudioWriter() {
  if (file_ != nullptr) sf_close(file_);
}

void AudioWriter::ThrowWriteFailure(const std::string& what) const {
  const std::string reason = sink_.error != 0 ? std::strerror(sink_.error) : "short write";
  throw RuntimeFailure(target_.destination().string() + ": " + what + ": " + reason);
}

bool AudioWriter::EncodeFloat(const float* samples, int64_t frames) {
  // libsndfile takes a non-const buffer but does not change it.
  return sf_writef_float(file_, const_cast<float*>(samples), frames) == frames;
}

bool AudioWriter::Encode(const int16_t* samples, int64_t frames) {
  if (resampler_) {
    bool encoded = true;
    resampler_->Process(samples, frames, [&](const float* output, int64_t outputFrames) {
      encoded = encoded && EncodeFloat(output, outputFrames);
    });
    return encoded;
  }
  if (type_.name != "mp3") {
    return sf_writef_short(file_, const_cast<int16_t*>(samples), frames) == frames;
  }
  // libsndfile 1.2.0 encodes 16-bit stereo MP3 frames as noise; its 32-bit
  // path is sound, and a 16-bit sample shifted up is the same value there.
  wide_.resize(static_cast<size_t>(frames * channels_));
  std::transform(samples, samples + wide_.size(), wide_.begin(),
                 [](int16_t sample) { return static_cast<int32_t>(sample) * 65536; });
  return sf_writef_int(file_, wide_.data(), frames) == frames;
}

// The lossy types and float files take floats, y / 2^23; double files
// doubles, exact for a y of any width; 24-bit PCM (FLAC from a float input
// too) and MP3 (whose float path libsndfile does not promise) take y x 256
// as 32-bit integers, whose top 24 bits libsndfile writes: it would scale a
// float by 2^23 - 1 into 24-bit FLAC, a step off beyond half of full scale.
bool AudioWriter::Encode24(const int32_t* samples, int64_t frames) {
  const auto count = static_cast<size_t>(frames * channels_);
  const bool storesFloats = StoresFloats(type_, encoding_);
  if (!resampler_ && storesFloats && encoding_ == OutputEncoding::kDouble) {
    doubles_.resize(count);
    std::transform(samples, samples + count, doubles_.begin(),
                   [](int32_t sample) { return sample / 8388608.0; });
    return sf_writef_double(file_, doubles_.data(), frames) == frames;
  }
  const bool asFloat = resampler_ || storesFloats || type_.name == "ogg" || type_.name == "opus";
  if (asFloat) {
    floats_.resize(count);
    std::transform(samples, samples + count, floats_.begin(), adapters::FloatFromPcm24);
    if (!resampler_) return EncodeFloat(floats_.data(), frames);
    bool encoded = true;
    resampler_->Process(floats_.data(), frames, [&](const float* output, int64_t outputFrames) {
      encoded = encoded && EncodeFloat(output, outputFrames);
    });
    return encoded;
  }
  wide_.resize(count);
  std::transform(samples, samples + count, wide_.begin(),
                 [](int32_t sample) { return sample * 256; });
  return sf_writef_int(file_, wide_.data(), frames) == frames;
}

void AudioWriter::Write(const int16_t* samples, int64_t frames) {
  CheckEncoded(Encode(samples, frames));
  frames_ += frames;
}

void AudioWriter::Write(const int32_t* samples, int64_t frames) {
  CheckEncoded(Encode24(samples, frames));
  frames_ += frames;
}

void AudioWriter::CheckEncoded(bool encoded) {
  if (!encoded || sink_.error != 0) {
    if (sink_.error != 0) ThrowWriteFailure("write failed");
    throw RuntimeFailure(target_.destination().string() + ": write failed: " +
                         sf_strerror(file_));
  }
}

void AudioWriter::KeepChannelMap(const std::vector<int>& map) {
  if (static_cast<int32_t>(map.size()) != channels_) return;
  // A type without positions refuses the map, and its readers assume them.
  std::vector<int> copy = map;
  sf_command(file_, SFC_SET_CHANNEL_MAP_INFO, copy.data(),
             static_cast<int>(copy.size() * sizeof(int)));
}

void AudioWriter::StartWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
  // Every dirty page of the file not yet on its way out. Its result does not
  // matter: a failed write-out surfaces where it would have anyway.
  if (!sink_.direct) (void)::sync_file_range(sink_.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void AudioWriter::Commit() {
  // FLAC writes its header with the first samples: without any, only
  // asking for the header gives a file at all.
  if (frames_ == 0 && type_.name == "flac") sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  if (resampler_) {
    bool encoded = true;
    resampler_->Flush([&](const float* output, int64_t outputFrames) {
      encoded = encoded && EncodeFloat(output, outputFrames);
    });
    if (sink_.error != 0) ThrowWriteFailure("write failed");
    if (!encoded) {
      throw RuntimeFailure(target_.destination().string() + ": write failed: " +
                           sf_strerror(file_));
    }
  }
  // Closing flushes the encoder and finishes the header: it can fail too,
  // and some encoders report their failed writes only to the sink.
  const int closeStatus = sf_close(std::exchange(file_, nullptr));
  // A stream without samples is its header alone.
  if (!sink_.header.empty()) SinkWrite("", 0, &sink_);
  if (sink_.error != 0) ThrowWriteFailure("cannot finish the file");
  if (closeStatus != 0) {
    throw RuntimeFailure(target_.destination().string() + ": cannot finish the file: " +
                         sf_error_number(closeStatus));
  }
  if (IsWav() && !sink_.direct) FitRiffWhenSmall();
  // With no audio some types give no file that anything reads back, so none
  // is made.
  if (frames_ == 0 && !type_.canBeEmpty) {
    throw RuntimeFailure(target_.destination().string() +
                         ": the input has no audio, and a file of type " +
                         std::string(type_.name) + " cannot be empty; nothing written");
  }
  target_.Commit();
}

// libsndfile's RF64 header: "RF64", all ones, "WAVE", a ds64 chunk of 28
// bytes (the RIFF, data and frame counts in 64 bits, an empty table), then
// the other chunks up to "data" with all ones as its size. When both sizes
// fit, the ds64 chunk becomes JUNK of the same size and the sizes move into
// the RIFF and data headers, which any WAV reader takes.
void AudioWriter::FitRiffWhenSmall() {
  std::string head = sink_.start;
  constexpr size_t kDs64End = 48;
  if (head.size() < kDs64End || head.compare(0, 4, "RF64") != 0 ||
      head.compare(12, 4, "ds64") != 0 || Little(head, 16, 4) != 28) {
    throw RuntimeFailure(target_.destination().string() +
                         ": cannot finish the file: unexpected RF64 header");
  }
  const uint64_t riffBytes = Little(head, 20, 8);
  const uint64_t dataBytes = Little(head, 28, 8);
  if (riffBytes > RiffLimit()) return;
  size_t at = kDs64End;
  while (at + 8 <= head.size() && head.compare(at, 4, "data") != 0) {
    at += 8 + static_cast<size_t>(Little(head, at + 4, 4));
  }
  if (at + 8 > head.size()) {
    throw RuntimeFailure(target_.destination().string() +
                         ": cannot finish the file: no data chunk in the RF64 header");
  }
  head.replace(0, 4, "RIFF");
  PutLittleAt(head, 4, riffBytes, 4);
  head.replace(12, 4, "JUNK");
  std::fill(head.begin() + 20, head.begin() + kDs64End, '\0');
  PutLittleAt(head, at + 4, dataBytes, 4);
  head.resize(at + 8);
  const sf_count_t wrote =
      ::lseek(sink_.fd, 0, SEEK_SET) == 0
          ? WriteAll(sink_, head.data(), static_cast<sf_count_t>(head.size()))
          : -1;
  if (wrote != static_cast<sf_count_t>(head.size())) {
    if (sink_.error == 0) sink_.error = errno != 0 ? errno : EIO;
    ThrowWriteFailure("cannot finish the file");
  }
}

}  // namespace sonquet::host
