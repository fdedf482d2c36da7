// Wider inputs run the engine's 24-bit path and stay wide; --bits chooses a
// path for any input, and a run that keeps fewer bits than IN had says so.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "plugin_reference.h"
#include "sonquet/adapters/pcm24.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/filter24.h"
#include "sonquet/dsp/variable_filters.h"

namespace sonquet::test {
namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kChannels = 2;
constexpr double kFullScale24 = 8388608.0;

// The demo clip with every low bit in use: 16-bit samples x 256 plus a
// pattern below them, which the 16-bit path would lose.
std::vector<int32_t> Clip24() {
  host::SignalOptions options;
  options.seconds = 0.25;
  options.peakDbfs = -20.0;  // room for the boost
  const std::vector<int16_t> clip = host::GenerateSignal(host::SignalKind::kDemo, options);
  std::vector<int32_t> samples;
  for (size_t i = 0; i < clip.size(); ++i) {
    samples.push_back(clip[i] * 256 + static_cast<int32_t>((i * 37) % 256));
  }
  return samples;
}

// Writes one of libsndfile's sample types as it is: no scaling on the way.
template <typename Sample, typename WriteFrames>
void WriteFile(const std::filesystem::path& path, int format, std::vector<Sample> samples,
               WriteFrames writeFrames) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = kChannels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  const auto frames = static_cast<sf_count_t>(samples.size() / kChannels);
  EXPECT_EQ(writeFrames(file, samples.data(), frames), frames);
  sf_close(file);
}

int EncodingOf(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path;
  if (file != nullptr) sf_close(file);
  return info.format & SF_FORMAT_SUBMASK;
}

// Bass Boost at its defaults, or a Variable Filters lowpass, over the whole
// clip in one call.
struct Module {
  std::vector<std::string> options;
  bool variableFilters;
  dsp::VariableFiltersParams params;
};

const Module kBassBoost = {{}, false, {60, 15, 0, 1.0}};
const Module kLowpass = {
    {"--module", "variable-filters", "--type", "lowpass", "--frequency", "700", "--gain", "3"},
    true,
    {700, 3, 1, 1.0}};

std::vector<int32_t> Path24(const Module& module, std::vector<int32_t> samples) {
  dsp::BiquadState state;
  const auto frames = static_cast<int32_t>(samples.size() / kChannels);
  if (module.variableFilters) {
    dsp::VariableFiltersProcess24(state, module.params, samples.data(), frames, kChannels, kRate);
  } else {
    dsp::BassBoostProcess24(state, {module.params.frequencyHz, module.params.gainDb},
                            samples.data(), frames, kChannels, kRate);
  }
  return samples;
}

std::vector<int16_t> Path16(const Module& module, std::vector<int16_t> samples) {
  dsp::BiquadState state;
  const auto frames = static_cast<int32_t>(samples.size() / kChannels);
  if (module.variableFilters) {
    dsp::VariableFiltersProcess(state, module.params, samples.data(), frames, kChannels, 16,
                                kRate);
  } else {
    dsp::BassBoostProcess(state, {module.params.frequencyHz, module.params.gainDb},
                          samples.data(), frames, kChannels, 16, kRate);
  }
  return samples;
}

// An input, the 24-bit samples it stands for, and what the run writes.
struct WideCase {
  const char* name;
  const char* input;
  // Writes IN in its type; returns the 24-bit samples it stands for.
  std::vector<int32_t> (*write)(const std::filesystem::path& path);
  std::vector<std::string> options;
  const char* output;
  int outputEncoding;
  const char* summaryNote;  // what the summary line adds; "" for nothing
};

void PrintTo(const WideCase& row, std::ostream* out) { *out << row.name; }

template <int kContainer>
std::vector<int32_t> Write24(const std::filesystem::path& path) {
  const std::vector<int32_t> clip = Clip24();
  std::vector<int32_t> shifted;
  for (const int32_t s : clip) shifted.push_back(s * 256);
  WriteFile(path, kContainer | SF_FORMAT_PCM_24, shifted, sf_writef_int);
  return clip;
}

// 32-bit samples between the 24-bit steps: each is rounded to the nearest
// step, the halves to even.
std::vector<int32_t> Write32(const std::filesystem::path& path) {
  const int32_t lowBits[] = {0x40, 0x80, 0xC0, -0x80, 0x7F, 0x180};
  std::vector<int32_t> wide;
  std::vector<int32_t> expected;
  size_t i = 0;
  for (const int32_t s : Clip24()) {
    const int32_t low = lowBits[i++ % std::size(lowBits)];
    wide.push_back(s * 256 + low);
    expected.push_back(adapters::Pcm24FromFloat((s * 256.0 + low) / 2147483648.0));
  }
  WriteFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_32, wide, sf_writef_int);
  return expected;
}

// Floats between the steps too, at half the clip's level so that quarter
// steps are exact in a float.
template <int kFormat, typename Float>
std::vector<int32_t> WriteFloats(const std::filesystem::path& path) {
  const double offsets[] = {0.25, 0.5, 0.75, -0.5, 1.5, 0.0};
  std::vector<Float> floats;
  std::vector<int32_t> expected;
  size_t i = 0;
  for (const int32_t s : Clip24()) {
    floats.push_back(static_cast<Float>((s / 2 + offsets[i++ % std::size(offsets)]) /
                                        kFullScale24));
    expected.push_back(adapters::Pcm24FromFloat(floats.back()));
  }
  if constexpr (sizeof(Float) == sizeof(float)) {
    WriteFile(path, kFormat, floats, sf_writef_float);
  } else {
    WriteFile(path, kFormat, floats, sf_writef_double);
  }
  return expected;
}

std::vector<int32_t> Write16(const std::filesystem::path& path) {
  std::vector<int16_t> clip;
  std::vector<int32_t> expected;
  for (const int32_t s : Clip24()) {
    clip.push_back(static_cast<int16_t>(s >> 8));
    expected.push_back((s >> 8) * 256);
  }
  WriteFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, clip, sf_writef_short);
  return expected;
}

const WideCase kWideCases[] = {
    {"Flac24StaysFlac24", "in.flac", Write24<SF_FORMAT_FLAC>, {}, "out.flac", SF_FORMAT_PCM_24,
     ""},
    {"Wav24ToW64", "in.wav", Write24<SF_FORMAT_WAV>, {}, "out.w64", SF_FORMAT_PCM_24, ""},
    {"FloatWavStaysFloat", "in.wav", WriteFloats<SF_FORMAT_WAV | SF_FORMAT_FLOAT, float>, {},
     "out.wav", SF_FORMAT_FLOAT, ", float input reduced to 24 bits"},
    {"DoubleAuStaysDouble", "in.au", WriteFloats<SF_FORMAT_AU | SF_FORMAT_DOUBLE, double>, {},
     "out.au", SF_FORMAT_DOUBLE, ", double input reduced to 24 bits"},
    {"FloatIntoFlacIs24Bit", "in.wav", WriteFloats<SF_FORMAT_WAV | SF_FORMAT_FLOAT, float>, {},
     "out.flac", SF_FORMAT_PCM_24, ", float input reduced to 24 bits"},
    {"Wav32To24", "in.wav", Write32, {}, "out.wav", SF_FORMAT_PCM_24,
     ", 32-bit input reduced to 24 bits"},
    {"SixteenAt24OnRequest", "in.wav", Write16, {"--bits", "24"}, "out.wav", SF_FORMAT_PCM_24,
     ""},
};

class HostWideInput : public HostTest, public ::testing::WithParamInterface<WideCase> {};

// Both modules, with the settings from the options, give exactly the
// 24-bit path's samples, in 24-bit PCM or in IN's float type.
TEST_P(HostWideInput, WritesTheTwentyFourBitPathExactly) {
  const WideCase& row = GetParam();
  const std::vector<int32_t> input = row.write(work() / row.input);

  for (const Module* module : {&kBassBoost, &kLowpass}) {
    std::vector<std::string> args = {"process", At(row.input), At(row.output), "--block", "1000"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.insert(args.end(), module->options.begin(), module->options.end());
    const HostRun run = Run(args);

    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(EncodingOf(work() / row.output), row.outputEncoding);
    const std::vector<int32_t> expected = Path24(*module, input);
    EXPECT_EQ(host::ReadAudioFile24(work() / row.output).samples, expected);
    const std::vector<std::string> summary = Lines(run.out);
    ASSERT_EQ(summary.size(), 1u) << run.out;
    const std::string note = row.summaryNote;
    EXPECT_EQ(summary[0].ends_with(" at full scale" + note), true) << summary[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostWideInput, ::testing::ValuesIn(kWideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A float chain's levels above full scale. A 1 kHz sine, inverted on the
// second channel, through the global preamp: the 24-bit path takes a float
// input beyond full scale, as the plug-ins do (up to +24 dBFS); a float output
// keeps y whole, an integer one saturates; the 16-bit path is limited to full
// scale on the way in, as the player's 16-bit samples are.
struct LevelCase {
  const char* name;
  const char* input;  // in.wav: float; in.au: double
  double amplitude;   // the sine's, full scale 1.0
  int32_t gainDb;
  std::vector<std::string> options;
  const char* output;
  int outputEncoding;
  double outputPeak;  // within 1e-3
  const char* warning;  // what stderr says after "sonquet-host: warning: "; "" for nothing
};

void PrintTo(const LevelCase& row, std::ostream* out) { *out << row.name; }

constexpr double kSixDbfs = 1.9952623;  // 10^(6/20)

const LevelCase kLevelCases[] = {
    {"CutOfSixDbfsKeepsItsLevelInFloat", "in.wav", kSixDbfs, -12, {}, "out.wav",
     SF_FORMAT_FLOAT, 0.5012, ""},
    {"CutOfSixDbfsIntoFlacKeepsItsLevel", "in.wav", kSixDbfs, -12, {}, "out.flac",
     SF_FORMAT_PCM_24, 0.5012, ""},
    {"CutOfSixDbfsAtSixteenBitsIsLimitedOnInput", "in.wav", kSixDbfs, -12, {"--bits", "16"},
     "out.wav", SF_FORMAT_PCM_16, 0.2512, ""},
    {"BoostPastFullScaleKeepsItsLevelInFloat", "in.wav", 0.5, 12, {}, "out.wav",
     SF_FORMAT_FLOAT, 1.9905, "the output goes beyond full scale: "},
    {"BoostPastFullScaleIntoFlacClips", "in.wav", 0.5, 12, {}, "out.flac", SF_FORMAT_PCM_24,
     1.0, "the output clipped: "},
    // y near 2^26, beyond what a float holds exactly.
    {"DoubleKeepsEveryBitOfY", "in.au", kSixDbfs, 12, {}, "out.au", SF_FORMAT_DOUBLE, 7.9433,
     "the output goes beyond full scale: "},
};

// The input's samples as doubles, and at 24-bit scale with headroom.
struct Sine {
  std::vector<double> levels;
  std::vector<int32_t> headroom24;
};

Sine WriteSine(const std::filesystem::path& path, double amplitude) {
  constexpr int32_t kFrames = 4410;
  Sine sine;
  const bool asDouble = path.extension() == ".au";
  for (int32_t i = 0; i < kFrames; ++i) {
    const double level = amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kRate);
    for (const double channelLevel : {level, -level}) {
      sine.levels.push_back(asDouble ? channelLevel : static_cast<float>(channelLevel));
      sine.headroom24.push_back(adapters::Pcm24FromRealWithHeadroom(sine.levels.back()));
    }
  }
  if (asDouble) {
    WriteFile(path, SF_FORMAT_AU | SF_FORMAT_DOUBLE, sine.levels, sf_writef_double);
  } else {
    std::vector<float> floats(sine.levels.begin(), sine.levels.end());
    WriteFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, floats, sf_writef_float);
  }
  return sine;
}

// Every sample as libsndfile gives it in double: exact for each type here.
std::vector<double> ReadDoubles(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) return {};
  std::vector<double> samples(static_cast<size_t>(info.frames * info.channels));
  samples.resize(static_cast<size_t>(sf_readf_double(file, samples.data(), info.frames) *
                                     info.channels));
  sf_close(file);
  return samples;
}

// The plug-ins' filtering of a float chain: the design, then the headroom
// filtering on its own.
std::vector<int32_t> HeadroomPath(const dsp::VariableFiltersParams& params,
                                  std::vector<int32_t> samples) {
  dsp::BiquadState state;
  test::VariableFiltersWithHeadroom(state, params, samples.data(),
                                    static_cast<int32_t>(samples.size() / kChannels), kChannels,
                                    kRate);
  return samples;
}

class HostLevels : public HostTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(HostLevels, FloatOutputsKeepLevelsAboveFullScale) {
  const LevelCase& row = GetParam();
  const Sine sine = WriteSine(work() / row.input, row.amplitude);
  std::vector<std::string> args = {"process",  At(row.input), At(row.output), "--block", "1000",
                                   "--module", "variable-filters", "--type", "global-preamp",
                                   "--frequency", "1000", "--q", "1", "--gain",
                                   std::to_string(row.gainDb)};
  args.insert(args.end(), row.options.begin(), row.options.end());
  const HostRun run = Run(args);

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_EQ(EncodingOf(work() / row.output), row.outputEncoding);
  const std::vector<double> output = ReadDoubles(work() / row.output);
  double peak = 0.0;
  for (const double level : output) peak = std::max(peak, std::abs(level));
  EXPECT_NEAR(peak, row.outputPeak, 1e-3);

  const dsp::VariableFiltersParams params{1000, row.gainDb, 0, 1.0};
  std::vector<double> expected;
  if (row.outputEncoding == SF_FORMAT_FLOAT || row.outputEncoding == SF_FORMAT_DOUBLE) {
    for (const int32_t y : HeadroomPath(params, sine.headroom24)) {
      expected.push_back(row.outputEncoding == SF_FORMAT_DOUBLE ? y / kFullScale24
                                                                : adapters::FloatFromPcm24(y));
    }
  } else if (row.outputEncoding == SF_FORMAT_PCM_24) {
    const Module preamp{{}, true, params};
    for (const int32_t y : Path24(preamp, sine.headroom24)) expected.push_back(y / kFullScale24);
  }
  // The 16-bit path's own results are host_bits' other tests'; its peak says
  // enough here.
  if (row.outputEncoding != SF_FORMAT_PCM_16) {
    EXPECT_EQ(output, expected);
  }

  const std::string warning = row.warning;
  if (warning.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("sonquet-host: warning: " + warning)) << lines[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, HostLevels, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

using HostBits = HostTest;

// A 24-bit sample to 16 bits, as reducing an input must give it: to the
// nearest step, halves to even, saturated. Worked on the integer, apart from
// the doubles the host goes through.
int16_t Nearest16(int32_t sample24) {
  int32_t whole = sample24 >> 8;  // floored
  const int32_t below = sample24 & 0xFF;
  if (below > 0x80 || (below == 0x80 && (whole & 1) != 0)) ++whole;
  return static_cast<int16_t>(std::min(whole, 32767));
}

// --bits 16, and --plugin, whose library filters 16 bits only, take a wide
// input through the 16-bit path: IN rounded to 16 bits, and 16-bit output;
// the summary says what was lost.
TEST_F(HostBits, SixteenIsTheSixteenBitPathOfTheRoundedInput) {
  Write24<SF_FORMAT_FLAC>(work() / "in.flac");
  std::vector<int16_t> rounded;
  for (const int32_t s : Clip24()) rounded.push_back(Nearest16(s));
  const std::vector<int16_t> expected = Path16(kBassBoost, rounded);

  const std::vector<std::string> choices[] = {{"--bits", "16"},
                                              {"--plugin", SONQUET_LIBRARY_PATH}};
  for (const std::vector<std::string>& choice : choices) {
    std::vector<std::string> args = {"process", At("in.flac"), At("out.flac")};
    args.insert(args.end(), choice.begin(), choice.end());
    const HostRun run = Run(args);

    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(EncodingOf(work() / "out.flac"), SF_FORMAT_PCM_16);
    EXPECT_EQ(host::ReadAudioFile(work() / "out.flac").samples, expected);
    const std::vector<std::string> summary = Lines(run.out);
    ASSERT_EQ(summary.size(), 1u) << run.out;
    EXPECT_TRUE(summary[0].ends_with(", 24-bit input reduced to 16 bits")) << summary[0];
  }
}

// Where the reduction to 16 bits takes a wide sample, seen through the
// global preamp at 0 dB, which leaves the reduced input as it is. A floor
// would bias the input by -1/2 LSB, and the filter would raise that bias
// with its gain. Each value is on both channels.
TEST_F(HostBits, WideInputsRoundToTheNearestSixteenBitStep) {
  struct Step {
    int32_t sample;  // at 32-bit scale; 24-bit files hold its top 24 bits
    int16_t expected;
  };
  const Step steps[] = {
      {(5 * 256 + 127) * 256, 5},     // under the half
      {(5 * 256 + 129) * 256, 6},     // over it
      {(5 * 256 + 128) * 256, 6},     // a half, to even: up
      {(6 * 256 + 128) * 256, 6},     // and down
      {-1 * 256, 0},                  // a floor gives -1
      {-128 * 256, 0},                // -1/2, to even
      {-129 * 256, -1},
      {(-5 * 256 - 128) * 256, -6},   // -5.5
      {(-6 * 256 - 128) * 256, -6},   // -6.5
      {(-6 * 256 - 127) * 256, -6},
      {(32767 * 256 + 127) * 256, 32767},
      {(32767 * 256 + 255) * 256, 32767},  // rounds past full scale: saturates
      {-8388608 * 256, -32768},
      {32768 + 1, 1},  // 32-bit only: rounded once, not to 24 bits first (0)
  };
  const struct {
    const char* name;
    int format;
  } inputs[] = {
      {"in24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"in24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"in32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
      {"inf.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.name);
    const bool holds32 = (input.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_24;
    std::vector<int32_t> samples;
    std::vector<int16_t> expected;
    for (const Step& step : steps) {
      if ((step.sample & 0xFF) != 0 && !holds32) continue;
      samples.insert(samples.end(), kChannels, step.sample);
      expected.insert(expected.end(), kChannels, step.expected);
    }
    if ((input.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
      std::vector<float> floats;  // every value above is exact in a float
      for (const int32_t s : samples) floats.push_back(static_cast<float>(s / 2147483648.0));
      WriteFile(work() / input.name, input.format, floats, sf_writef_float);
    } else {
      WriteFile(work() / input.name, input.format, samples, sf_writef_int);
    }

    const HostRun run = Run({"process", At(input.name), At("out.wav"), "--bits", "16",
                             "--quiet", "--module", "variable-filters", "--type",
                             "global-preamp", "--gain", "0"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(host::ReadAudioFile(work() / "out.wav").samples, expected);
  }
}

// A 16-bit input at 16 bits loses nothing, so the summary adds nothing.
TEST_F(HostBits, SixteenBitInputNeedsNoNote) {
  WriteClip("in.wav");
  const HostRun run = Run({"process", At("in.wav"), At("out.wav"), "--bits", "16"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(EncodingOf(work() / "out.wav"), SF_FORMAT_PCM_16);
  EXPECT_TRUE(Lines(run.out).at(0).ends_with(" at full scale")) << run.out;
}

// The 24-bit path is the engine built in; a library loaded with --plugin
// cannot be asked for it. Refused before anything is read or written.
TEST_F(HostBits, TwentyFourWithPluginIsAUsageError) {
  WriteClip("in.wav");
  const auto before = WorkFiles();
  const HostRun run = Run({"process", At("in.wav"), At("out.wav"), "--bits", "24", "--plugin",
                           SONQUET_LIBRARY_PATH});

  EXPECT_EQ(run.exitStatus, 2) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_EQ(lines[0].rfind("sonquet-host: --bits 24: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("--plugin"), std::string::npos) << lines[0];
  EXPECT_EQ(WorkFiles(), before);
}

// A stream's header names its samples' width, or float: sox reads a wide
// run's wav or au stream, without a warning, as the file it stands for.
TEST_F(HostBits, WideStreamsReadAsTheirFiles) {
  ASSERT_EQ(std::system("command -v sox >/dev/null"), 0)
      << "sox is missing: scripts/install-packages.sh installs it";
  Write24<SF_FORMAT_WAV>(work() / "in24.wav");
  WriteFloats<SF_FORMAT_WAV | SF_FORMAT_FLOAT, float>(work() / "inf.wav");
  const struct {
    const char* input;
    int encoding;
  } inputs[] = {{"in24.wav", SF_FORMAT_PCM_24}, {"inf.wav", SF_FORMAT_FLOAT}};
  for (const auto& input : inputs) {
    ASSERT_EQ(Run({"process", At(input.input), At("file.wav"), "--quiet"}).exitStatus, 0);
    for (const char* type : {"wav", "au"}) {
      SCOPED_TRACE(std::string(input.input) + " as " + type);
      const std::string command = "'" + std::string(SONQUET_HOST_PATH) + "' process '" +
                                  At(input.input) + "' - --quiet --output-type " + type +
                                  " </dev/null | sox - '" + At("read.wav") + "' 2>'" +
                                  At("sox.err") + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << FileText(work() / "sox.err");
      EXPECT_EQ(FileText(work() / "sox.err"), "") << "sox warns of nothing";
      EXPECT_EQ(EncodingOf(work() / "read.wav"), input.encoding);
      EXPECT_EQ(host::ReadAudioFile24(work() / "read.wav").samples,
                host::ReadAudioFile24(work() / "file.wav").samples);
    }
  }
}

}  // namespace
}  // namespace sonquet::test
