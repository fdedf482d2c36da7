// Inputs that are not plain 16-bit PCM, or not whole: each is processed as
// the 16-bit file it stands for would be, and says so when something is off.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace sonquet::test {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Writes `samples` (interleaved stereo, full scale 1.0) in `format`.
void WriteFloats(const std::filesystem::path& path, int format, const std::vector<double>& samples) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  const auto frames = static_cast<sf_count_t>(samples.size() / 2);
  EXPECT_EQ(sf_writef_double(file, samples.data(), frames), frames);
  sf_close(file);
}

// The demo clip at -6 dBFS, as 16-bit samples and as floats of equal value.
std::vector<int16_t> Clip() {
  host::SignalOptions options;
  options.seconds = 0.25;
  options.peakDbfs = -6.0;
  return host::GenerateSignal(host::SignalKind::kDemo, options);
}

std::vector<double> AsFloats(const std::vector<int16_t>& samples, double scale = 1.0) {
  std::vector<double> floats;
  for (const int16_t s : samples) floats.push_back(scale * s / 32768.0);
  return floats;
}

struct InputCase {
  const char* name;
  const char* file;
  // Writes the input; returns the 16-bit samples it must decode to.
  std::function<std::vector<int16_t>(const std::filesystem::path&)> write;
  std::vector<std::string> warning;  // what standard error must say; empty: nothing
};

void PrintTo(const InputCase& row, std::ostream* out) { *out << row.name; }

std::function<std::vector<int16_t>(const std::filesystem::path&)> FloatClip(int format) {
  return [format](const std::filesystem::path& path) {
    const std::vector<int16_t> clip = Clip();
    WriteFloats(path, format, AsFloats(clip));
    return clip;
  };
}

// Beyond full scale, infinities and NaN: clamped, NaN as silence.
std::vector<int16_t> WriteOverFullScale(const std::filesystem::path& path) {
  const std::vector<int16_t> clip = Clip();
  std::vector<double> floats = AsFloats(clip, 4.0);
  std::vector<int16_t> expected;
  for (const int16_t s : clip) {
    expected.push_back(static_cast<int16_t>(std::clamp(4 * int32_t{s}, -32768, 32767)));
  }
  const double extremes[] = {1.0, -1.0, 1.5, -1.5, kInfinity, -kInfinity,
                             std::numeric_limits<double>::quiet_NaN(), 0.0};
  const int16_t clamped[] = {32767, -32768, 32767, -32768, 32767, -32768, 0, 0};
  for (size_t i = 0; i < std::size(extremes); ++i) {
    floats[i] = extremes[i];
    expected[i] = clamped[i];
  }
  WriteFloats(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, floats);
  return expected;
}

// A 16-bit WAV whose data chunk promises 2 s but holds half that, less 6
// frames: what the file holds is processed, and the gap reported.
std::vector<int16_t> WriteTruncatedWav(const std::filesystem::path& path) {
  host::SignalOptions options;
  options.seconds = 2.0;
  host::AudioData whole;
  whole.format = {0, 44100, 2};
  whole.samples = host::GenerateSignal(host::SignalKind::kDemo, options);
  host::WriteAudioFile(path, whole);
  constexpr int64_t kFramesKept = 44094;
  constexpr int64_t kHeaderBytes = 44;
  EXPECT_EQ(::truncate(path.c_str(), kHeaderBytes + kFramesKept * 4), 0);
  whole.samples.resize(kFramesKept * 2);
  return whole.samples;
}

const InputCase kInputCases[] = {
    {"FloatWav", "in.wav", FloatClip(SF_FORMAT_WAV | SF_FORMAT_FLOAT), {}},
    {"DoubleWav", "in.wav", FloatClip(SF_FORMAT_WAV | SF_FORMAT_DOUBLE), {}},
    {"FloatCaf", "in.caf", FloatClip(SF_FORMAT_CAF | SF_FORMAT_FLOAT), {}},
    {"DoubleAu", "in.au", FloatClip(SF_FORMAT_AU | SF_FORMAT_DOUBLE), {}},
    {"FloatBeyondFullScale", "in.wav", WriteOverFullScale, {}},
    {"TruncatedWav", "in.wav", WriteTruncatedWav,
     {"in.wav", "premature end of file", "88200 frames", "44094"}},
};

class HostInput : public HostTest, public ::testing::WithParamInterface<InputCase> {};

// The input and a 16-bit WAV of the samples it stands for give the same
// output, and the input's peculiarity is reported or not as the row says.
TEST_P(HostInput, ProcessesAsTheSixteenBitFileItStandsFor) {
  const InputCase& row = GetParam();
  const std::vector<int16_t> expected = row.write(work() / row.file);
  host::AudioData reference;
  reference.format = {0, 44100, 2};
  reference.samples = expected;
  host::WriteAudioFile(work() / "reference.wav", reference);

  const HostRun run = Run({"process", At(row.file), At("out.wav"), "--quiet"});
  const HostRun referenceRun = Run({"process", At("reference.wav"), At("reference-out.wav"), "--quiet"});

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_EQ(referenceRun.exitStatus, 0) << referenceRun.err;
  EXPECT_EQ(host::ReadAudioFile(work() / "out.wav").samples,
            host::ReadAudioFile(work() / "reference-out.wav").samples);
  // Clipping is reported alike for both; the input's own lines come on top.
  std::vector<std::string> extraLines;
  for (const std::string& line : Lines(run.err)) {
    if (referenceRun.err.find(line) == std::string::npos) extraLines.push_back(line);
  }
  if (row.warning.empty()) {
    EXPECT_TRUE(extraLines.empty()) << run.err;
  } else {
    ASSERT_EQ(extraLines.size(), 1u) << run.err;
    EXPECT_EQ(extraLines[0].rfind("sonquet-host: ", 0), 0u) << extraLines[0];
    for (const std::string& words : row.warning) {
      EXPECT_NE(extraLines[0].find(words), std::string::npos) << extraLines[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostInput, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sonquet::test
