// The float files of the real-host tests.
//
//   float_samples make IN GAIN OUT [SILENT_FRAMES]
//     writes IN's samples times GAIN, multiplied in float, as a 32-bit float
//     WAV, then SILENT_FRAMES of silence: a gain that is no power of two
//     fills the bits below 16.
//   float_samples same [--floor-16 | --recorded] EXPECTED ACTUAL
//     exits 0 when both files hold the same float samples, bit for bit, at
//     the same rate and channel count, whatever their containers (a 16- or
//     24-bit sample reads as s / 2^15 or s / 2^23, exactly); else names the
//     first difference and exits 1. --floor-16 first floors EXPECTED to 16
//     bits, as a host that writes 16-bit PCM through libsndfile's int path
//     does. --recorded takes ACTUAL for a recording: silence before and
//     anything after EXPECTED, which lines up by its first sound.
// Exits 2 when a file cannot be read or written.

#include <sndfile.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  SF_INFO info{};
  info.samplerate = samples.info.samplerate;
  info.channels = samples.info.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(out, SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s\n", out, sf_strerror(nullptr));
    return 2;
  }
  // No PEAK chunk: some readers take it for part of the audio.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  const auto frames = static_cast<sf_count_t>(samples.data.size()) / info.channels;
  const bool written = sf_writef_float(file, samples.data.data(), frames) == frames;
  sf_close(file);
  return written ? 0 : 2;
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
               "       float_samples same [--floor-16 | --recorded] EXPECTED ACTUAL\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() >= 4 && args.size() <= 5 && args[0] == "make") {
    return Make(argv[2], argv[3], argv[4], args.size() == 5 ? argv[5] : "0");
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
