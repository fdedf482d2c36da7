// The float files of the real-host tests.
//
//   float_samples make IN GAIN OUT [SILENT_FRAMES]
//     writes IN's samples times GAIN, multiplied in float, as a 32-bit float
//     WAV, then SILENT_FRAMES of silence: a gain that is no power of two
//     fills the bits below 16.
//   float_samples sine OUT RATE CHANNELS HZ DBFS SECONDS
//     writes a sine at DBFS (above 0 too: a float holds it), the same on
//     every channel, as a 32-bit float WAV.
//   float_samples peak FILE [FROM_SECONDS]
//     prints the largest magnitude of FILE's samples from FROM_SECONDS on
//     (past a filter's first swing), as 0.0000.
//   float_samples same [--floor-16 | --recorded] EXPECTED ACTUAL
//     exits 0 when both files hold the same float samples, bit for bit, at
//     the same rate and channel count, whatever their containers (a 16- or
//     24-bit sample reads as s / 2^15 or s / 2^23, exactly); else names the
//     first difference and exits 1. --floor-16 first floors EXPECTED to 16
//     bits, as a host that writes 16-bit PCM through libsndfile's int path
//     does, and compares no sample EXPECTED has at or beyond full scale,
//     where such a host's conversion to integers overflows (x86 gives -1). --recorded takes ACTUAL for a recording: silence before and
//     anything after EXPECTED, which lines up by its first sound.
// Exits 2 when a file cannot be read or written.

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

struct Samples {
  SF_INFO info{};
  std::vector<float> data;
};

bool Read(const char* path, Samples& samples) {
  SNDFILE* file = sf_open(path, SFM_READ, &samples.info);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  samples.data.resize(static_cast<size_t>(samples.info.frames * samples.info.channels));
  const sf_count_t frames = sf_readf_float(file, samples.data.data(), samples.info.frames);
  sf_close(file);
  samples.data.resize(static_cast<size_t>(frames * samples.info.channels));
  return true;
}

bool Write(const char* path, const Samples& samples) {
  SF_INFO info{};
  info.samplerate = samples.info.samplerate;
  info.channels = samples.info.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  // No PEAK chunk: some readers take it for part of the audio.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  const auto frames = static_cast<sf_count_t>(samples.data.size()) / info.channels;
  const bool written = sf_writef_float(file, samples.data.data(), frames) == frames;
  sf_close(file);
  return written;
}

// A number of the command line, or false with a message naming `what`.
bool Number(const char* text, const char* what, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  if (*text == '\0' || *end != '\0' || !std::isfinite(value)) {
    std::fprintf(stderr, "%s: not a %s\n", text, what);
    return false;
  }
  return true;
}

int Make(const char* in, const char* gainText, const char* out, const char* silenceText) {
  Samples samples;
  if (!Read(in, samples)) return 2;
  char* end = nullptr;
  const float gain = std::strtof(gainText, &end);
  if (*gainText == '\0' || *end != '\0') {
    std::fprintf(stderr, "%s: not a gain\n", gainText);
    return 2;
  }
  const long silentFrames = std::strtol(silenceText, &end, 10);
  if (*silenceText == '\0' || *end != '\0' || silentFrames < 0) {
    std::fprintf(stderr, "%s: not a frame count\n", silenceText);
    return 2;
  }
  for (float& sample : samples.data) sample *= gain;
  samples.data.resize(samples.data.size() +
                      static_cast<size_t>(silentFrames * samples.info.channels));
  return Write(out, samples) ? 0 : 2;
}

int Sine(const char* out, const char* rateText, const char* channelsText, const char* hzText,
         const char* dbfsText, const char* secondsText) {
  double rate = 0;
  double channels = 0;
  double hz = 0;
  double dbfs = 0;
  double seconds = 0;
  if (!Number(rateText, "rate", rate) || !Number(channelsText, "channel count", channels) ||
      !Number(hzText, "frequency", hz) || !Number(dbfsText, "level", dbfs) ||
      !Number(secondsText, "duration", seconds) || rate < 1 || channels < 1 || seconds < 0) {
    return 2;
  }
  Samples samples;
  samples.info.samplerate = static_cast<int>(rate);
  samples.info.channels = static_cast<int>(channels);
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  const auto frames = static_cast<long>(rate * seconds);
  for (long i = 0; i < frames; ++i) {
    const auto level = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    samples.data.insert(samples.data.end(), static_cast<size_t>(samples.info.channels), level);
  }
  return Write(out, samples) ? 0 : 2;
}

int Peak(const char* path, const char* fromText) {
  Samples samples;
  double from = 0;
  if (!Read(path, samples) || !Number(fromText, "time", from)) return 2;
  const auto first = static_cast<size_t>(std::max(0.0, from) * samples.info.samplerate) *
                     static_cast<size_t>(samples.info.channels);
  float peak = 0.0f;
  for (size_t i = first; i < samples.data.size(); ++i) {
    peak = std::max(peak, std::fabs(samples.data[i]));
  }
  std::printf("%.4f\n", static_cast<double>(peak));
  return 0;
}

// x / 2^15 for the 16-bit sample floor(x x 2^15): both steps exact.
float FloorTo16(float sample) { return std::floor(sample * 32768.0f) / 32768.0f; }

// The index of the first sample of the first frame with sound.
size_t FirstSound(const Samples& samples) {
  const auto channels = static_cast<size_t>(samples.info.channels);
  size_t i = 0;
  while (i < samples.data.size() && samples.data[i] == 0.0f) ++i;
  return i - i % channels;
}

enum class Mode { kWhole, kFloor16, kRecorded };

int Same(const char* expectedPath, const char* actualPath, Mode mode) {
  Samples expected;
  Samples actual;
  if (!Read(expectedPath, expected) || !Read(actualPath, actual)) return 2;
  const bool floor16 = mode == Mode::kFloor16;
  if (expected.info.samplerate != actual.info.samplerate ||
      expected.info.channels != actual.info.channels) {
    std::fprintf(stderr, "%d Hz x %d channels against %d Hz x %d channels\n",
                 expected.info.samplerate, expected.info.channels, actual.info.samplerate,
                 actual.info.channels);
    return 1;
  }
  if (mode == Mode::kRecorded) {
    const size_t lead = FirstSound(expected);
    const size_t start = FirstSound(actual);
    if (start == actual.data.size() || start < lead) {
      std::fprintf(stderr, "the recording has no sound where the expected sound starts\n");
      return 1;
    }
    actual.data.erase(actual.data.begin(),
                      actual.data.begin() + static_cast<std::ptrdiff_t>(start - lead));
    if (actual.data.size() >= expected.data.size()) actual.data.resize(expected.data.size());
  }
  if (expected.data.size() != actual.data.size()) {
    std::fprintf(stderr, "%zu samples against %zu\n", expected.data.size(), actual.data.size());
    return 1;
  }
  const auto channels = static_cast<size_t>(expected.info.channels);
  for (size_t i = 0; i < expected.data.size(); ++i) {
    if (floor16 && !(expected.data[i] >= -1.0f && expected.data[i] < 1.0f)) continue;
    const float want = floor16 ? FloorTo16(expected.data[i]) : expected.data[i];
    const float got = actual.data[i];
    if (std::bit_cast<uint32_t>(want) != std::bit_cast<uint32_t>(got)) {
      // At 24-bit scale too, where the engine's samples are whole.
      std::fprintf(stderr,
                   "frame %zu, channel %zu: expected %.9g (0x%08x, %.3f at 24 bits), "
                   "got %.9g (0x%08x, %.3f at 24 bits)\n",
                   i / channels, i % channels, static_cast<double>(want),
                   std::bit_cast<uint32_t>(want), static_cast<double>(want) * 8388608.0,
                   static_cast<double>(got), std::bit_cast<uint32_t>(got),
                   static_cast<double>(got) * 8388608.0);
      return 1;
    }
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: float_samples make IN GAIN OUT [SILENT_FRAMES]\n"
               "       float_samples sine OUT RATE CHANNELS HZ DBFS SECONDS\n"
               "       float_samples peak FILE [FROM_SECONDS]\n"
               "       float_samples same [--floor-16 | --recorded] EXPECTED ACTUAL\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() >= 4 && args.size() <= 5 && args[0] == "make") {
    return Make(argv[2], argv[3], argv[4], args.size() == 5 ? argv[5] : "0");
  }
  if (args.size() == 7 && args[0] == "sine") {
    return Sine(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]);
  }
  if (args.size() >= 2 && args.size() <= 3 && args[0] == "peak") {
    return Peak(argv[2], args.size() == 3 ? argv[3] : "0");
  }
  if (args.size() == 3 && args[0] == "same") return Same(argv[2], argv[3], Mode::kWhole);
  if (args.size() == 4 && args[0] == "same" && args[1] == "--floor-16") {
    return Same(argv[3], argv[4], Mode::kFloor16);
  }
  if (args.size() == 4 && args[0] == "same" && args[1] == "--recorded") {
    return Same(argv[3], argv[4], Mode::kRecorded);
  }
  return Usage();
}
