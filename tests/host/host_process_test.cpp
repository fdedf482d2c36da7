// The host's output equals the library's own output on the same samples in
// one call: buffering, file I/O and the way parameters reach the module
// change nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "commands/run_report.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/variable_filters.h"
#include "sonquet/settings/settings_store.h"
#include "sonquet/settings/settings_table.h"

namespace sonquet::test {
namespace {

// A setting written to the store before the run, as its name and the integer the store keeps, so
// the host finds it there when no option overrides it.
struct StoredValue {
  const char16_t* name;
  int32_t stored;
};

// One run of the process command: the store to start from, the options after the fixed arguments,
// and the parameters the reference must run with to give the same samples.
struct ProcessCase {
  const char* name;
  int32_t channels;
  std::vector<StoredValue> store;  // the user's settings before the run
  std::vector<std::string> options;
  const char* output;  // its extension picks the file type
  // What the module must have run with.
  bool variableFilters;
  dsp::VariableFiltersParams expected;  // Bass Boost uses frequency and gain
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const ProcessCase& row, std::ostream* out) { *out << row.name; }

// The same samples through the dsp code in one call over the whole clip.
std::vector<int16_t> Reference(const ProcessCase& row, const host::AudioData& clip) {
  // Processing works in place, so the reference runs on a copy and clip.samples stays the input,
  // which the test compares against to show the case changed something.
  std::vector<int16_t> samples = clip.samples;
  // One fresh state for the whole clip, so the reference has no block boundaries at all, while the
  // host's 100-frame blocks must carry the state across each boundary to match it.
  dsp::BiquadState state;
  // The clips here are 11025 frames long, well inside int32_t.
  const auto frames = static_cast<int32_t>(clip.format.frames);
  if (row.variableFilters) {
    // The 16 is the sample width; the whole clip goes through in a single call.
    dsp::VariableFiltersProcess(state, row.expected, samples.data(), frames, row.channels, 16,
                                clip.format.sampleRate);
  } else {
    // Bass Boost gets only frequency and gain, so the type and Q fields of expected do not matter
    // for these rows.
    dsp::BassBoostProcess(state, {row.expected.frequencyHz, row.expected.gainDb}, samples.data(),
                          frames, row.channels, 16, clip.format.sampleRate);
  }
  return samples;
}

// Turns a stored Q into the double the params hold; the rows pair the option "--q 0.7" with Q(70)
// and "--q 2.5" with Q(250).
double Q(int32_t stored) { return settings::QFromStored(stored); }

class HostProcess : public HostTest, public ::testing::WithParamInterface<ProcessCase> {};

TEST_P(HostProcess, MatchesTheLibraryInOneCall) {
  const ProcessCase& row = GetParam();
  // The store is written before the host starts, so the run reads these values unless an option
  // overrides them.
  for (const StoredValue& value : row.store) {
    ASSERT_EQ(settings::WriteSetting(value.name, value.stored), 0);
  }
  const host::AudioData clip = WriteClip("in.wav", row.channels);
  // The 100-frame blocks make the 11025-frame clip end mid-block (110 full blocks plus 25 frames),
  // so any state lost between calls or a mishandled last block would show.
  std::vector<std::string> args = {"process", At("in.wav"), At(row.output), "--block", "100"};
  // Options follow the fixed arguments, and RepeatedOptionsTakeTheLast relies on their order: the
  // last --gain and --frequency given are the ones expected.
  args.insert(args.end(), row.options.begin(), row.options.end());

  const HostRun run = Run(args);

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The output's type follows its extension, so the wav, flac and aiff rows read back through the
  // same call.
  const host::AudioData out = host::ReadAudioFile(work() / row.output);
  EXPECT_EQ(out.format.sampleRate, clip.format.sampleRate);
  EXPECT_EQ(out.format.channels, row.channels);
  const std::vector<int16_t> expected = Reference(row, clip);
  // Without this guard, a host that passed audio through untouched would still pass whenever the
  // reference also left it unchanged.
  ASSERT_NE(expected, clip.samples) << "the case should change the clip";
  // Exact equality on every sample, not a tolerance: the block size, the file format and the
  // source of each parameter must make no difference at all.
  EXPECT_EQ(out.samples, expected);
}

// Clips of 11025 frames: the 100-frame buffers end mid-way through one.
const ProcessCase kProcessCases[] = {
    {"BassBoostDefaults", 2, {}, {}, "out.wav", false, {60, 15, 0, 1.0}},
    {"BassBoostOptionsMono", 1, {}, {"--frequency", "150", "--gain", "-9"}, "out.wav", false,
     {150, -9, 0, 1.0}},
    {"BassBoostFromStore", 2, {{u"frequency", 100}, {u"gain", 6}}, {}, "out.flac", false,
     {100, 6, 0, 1.0}},
    {"BassBoostOptionOverStore", 2, {{u"frequency", 100}, {u"gain", 6}}, {"--gain", "3"},
     "out.wav", false, {100, 3, 0, 1.0}},
    {"FiltersLowpassOptions", 2, {},
     {"--module", "variable-filters", "--type", "lowpass", "--frequency", "300", "--q", "0.7",
      "--gain", "0"},
     "out.wav", true, {300, 0, 1, Q(70)}},
    {"FiltersKilohertz", 2, {},
     {"--module", "variable-filters", "--type", "highpass", "--frequency", "2.5k", "--gain", "0"},
     "out.wav", true, {2500, 0, 2, 1.0}},
    {"BassBoostWholeKilohertz", 1, {}, {"--frequency", "1k"}, "out.wav", false,
     {1000, 15, 0, 1.0}},
    {"RepeatedOptionsTakeTheLast", 2, {},
     {"--gain", "3", "--frequency", "90", "--gain", "-9", "--frequency", "120"}, "out.wav", false,
     {120, -9, 0, 1.0}},
    {"FiltersPeakingByIndex", 1, {},
     {"--module", "1", "--type", "7", "--frequency", "1000", "--gain", "9", "--q", "2.5"},
     "out.aiff", true, {1000, 9, 7, Q(250)}},
    // The filters' frequency and gain come from the store as well.
    {"FiltersFromStore", 2, {{u"frequency", 2000}, {u"gain", -3}, {u"q", 150}, {u"type", 6}},
     {"--module", "variable-filters"}, "out.wav", true, {2000, -3, 6, Q(150)}},
    {"FiltersTypeOverStore", 2, {{u"frequency", 500}, {u"type", 2}},
     {"--module", "variable-filters", "--type", "NOTCH"}, "out.wav", true, {500, 15, 4, 1.0}},
};

// Names each instance after its row, so failures read as for example
// Cases/HostProcess.MatchesTheLibraryInOneCall/FiltersKilohertz.
INSTANTIATE_TEST_SUITE_P(Cases, HostProcess, ::testing::ValuesIn(kProcessCases),
                         [](const auto& info) { return std::string(info.param.name); });

using HostProcessFormats = HostTest;

// Four channels are more than the modules take: the samples must come out identical to the input.
TEST_F(HostProcessFormats, PassesMoreThanTwoChannelsThroughWithAWarning) {
  const host::AudioData clip = WriteClip("surround.wav", 4);
  // --quiet silences the summary, yet the warning still appears on stderr.
  const HostRun run = Run({"process", At("surround.wav"), At("out.wav"), "--quiet"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(host::ReadAudioFile(work() / "out.wav").samples, clip.samples);
  EXPECT_NE(run.err.find("4 channels"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("untouched"), std::string::npos) << run.err;
  // The warning must begin with the program prefix and the input path, and rfind at 0 checks only
  // that start.
  EXPECT_EQ(run.err.rfind("sonquet-host: warning: " + At("surround.wav") + ": ", 0), 0u) << run.err;
}

// Two demo clips peaking at -20 and -1 dBFS; at the default Bass Boost only the louder one is
// expected to reach full scale.
TEST_F(HostProcessFormats, SummarisesAndWarnsOnlyWhenTheOutputClips) {
  WriteClip("quiet.wav", 2, 0.25, host::SignalKind::kDemo, -20.0);
  WriteClip("loud.wav", 2, 0.25, host::SignalKind::kDemo, -1.0);

  const HostRun quiet = Run({"process", At("quiet.wav"), At("quiet-out.wav")});
  ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
  // A successful run prints exactly one summary line on stdout.
  const std::vector<std::string> summary = Lines(quiet.out);
  ASSERT_EQ(summary.size(), 1u) << quiet.out;
  EXPECT_NE(summary[0].find("11025 frames"), std::string::npos) << summary[0];
  EXPECT_NE(summary[0].find("0.250 s"), std::string::npos) << summary[0];
  EXPECT_NE(summary[0].find("real time"), std::string::npos) << summary[0];
  EXPECT_NE(summary[0].find("0 samples at full scale"), std::string::npos) << summary[0];
  EXPECT_EQ(quiet.err, "");

  const HostRun loud = Run({"process", At("loud.wav"), At("loud-out.wav")});
  ASSERT_EQ(loud.exitStatus, 0) << loud.err;
  const std::vector<int16_t> out = host::ReadAudioFile(work() / "loud-out.wav").samples;
  // Counts full scale the same way CountFullScale does (+32767, -32767 and -32768), so the count
  // the summary prints can be checked exactly.
  const auto fullScale = std::count_if(out.begin(), out.end(),
                                       [](int16_t s) { return s >= 32767 || s <= -32767; });
  ASSERT_GT(fullScale, 0);
  EXPECT_NE(loud.out.find(std::to_string(fullScale) + " samples at full scale"), std::string::npos)
      << loud.out;
  EXPECT_NE(loud.err.find("clipped"), std::string::npos) << loud.err;
  EXPECT_EQ(loud.err.rfind("sonquet-host: warning: ", 0), 0u) << loud.err;
}

TEST_F(HostProcessFormats, QuietPrintsNothingOnSuccess) {
  WriteClip("in.wav");
  const HostRun run = Run({"process", At("in.wav"), At("out.wav"), "--quiet"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// A design that cannot be stable at the file's rate leaves the audio as it
// is, and the run says so; with the frequency from the options or the store.
TEST_F(HostProcessFormats, WarnsWhenTheFilterCannotRunAtTheFilesRate) {
  host::SignalOptions options;
  options.sampleRate = 8000;
  options.seconds = 0.25;
  host::AudioData clip;
  // The clip is built by hand at 8000 Hz, so that 5000 Hz is above half its rate; frames is the
  // stereo sample count halved.
  clip.samples = host::GenerateSignal(host::SignalKind::kDemo, options);
  clip.format = {static_cast<int64_t>(clip.samples.size()) / 2, 8000, 2};
  host::WriteAudioFile(work() / "in.wav", clip);
  const std::string warning = "sonquet-host: warning: " + At("in.wav") +
                              ": frequency 5000 Hz is at or above half the sample rate (8000 "
                              "Hz): the audio passes through unchanged\n";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool passesThrough;
  };
  // Each case but the last names its frequency; the last takes 5000 from the store written below.
  const Case cases[] = {
      {"lowpass", {"--module", "variable-filters", "--type", "lowpass", "--frequency", "5000"}, true},
      {"peaking", {"--module", "1", "--type", "peaking", "--frequency", "5000"}, true},
      {"bass boost, below half the rate", {"--frequency", "3000"}, false},
      {"flat level: no recursion",
       {"--module", "variable-filters", "--type", "global-preamp", "--frequency", "5000"}, false},
      {"bass boost, stored frequency", {}, true},
  };
  // Written once before the loop; the other cases override it with their own --frequency.
  ASSERT_EQ(settings::WriteSetting(u"frequency", 5000), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"process", At("in.wav"), At("out.wav"), "--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Each case writes the same out.wav, so every iteration checks only its own run.
    const HostRun run = Run(args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<int16_t> out = host::ReadAudioFile(work() / "out.wav").samples;
    // Pass-through means the exact input and the exact warning; otherwise no warning and changed
    // audio. Global preamp at 5000 Hz is a flat level, so the frequency limit does not stop it.
    if (c.passesThrough) {
      EXPECT_EQ(run.err, warning);
      EXPECT_EQ(out, clip.samples);
    } else {
      EXPECT_EQ(run.err, "");
      EXPECT_NE(out, clip.samples);
    }
  }
}

// At high rates a low corner puts the poles so near 1 that the Q24 words
// cannot hold them inside the unit circle: the audio passes through, and
// the warning names that cause, not half the sample rate.
TEST_F(HostProcessFormats, NamesALowCornerAtAHighRateAsTheCause) {
  host::SignalOptions options;
  // At 384000 Hz, 30 Hz is far below half the rate, so the only cause left to name is the Q24
  // precision.
  options.sampleRate = 384000;
  options.seconds = 0.05;
  host::AudioData clip;
  clip.samples = host::GenerateSignal(host::SignalKind::kDemo, options);
  clip.format = {static_cast<int64_t>(clip.samples.size()) / 2, 384000, 2};
  host::WriteAudioFile(work() / "in.wav", clip);

  const HostRun run = Run({"process", At("in.wav"), At("out.wav"), "--quiet", "--frequency",
                           "30", "--gain", "29"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "sonquet-host: warning: " + At("in.wav") +
                         ": frequency 30 Hz is too low for the sample rate (384000 Hz) to be "
                         "held in Q24 coefficients: the audio passes through unchanged\n");
  // The audio still comes out unchanged, as it does for the half-rate case.
  EXPECT_EQ(host::ReadAudioFile(work() / "out.wav").samples, clip.samples);
}

// Where the Q24 words hold the design only roughly the run says by how much
// and where, and where they hold nothing of it that the output is silence;
// where they hold it, the run says nothing.
TEST_F(HostProcessFormats, WarnsWhereTheQ24CoefficientsDepartFromTheDesign) {
  struct Case {
    const char* what;
    int32_t sampleRate;
    std::vector<std::string> options;
    bool silent;          // the warning says the output is silence, and it is
    double departureDb;   // else, the departure warned of; 0: no warning
    double frequencyHz;   // where; 0: anywhere (a flat departure)
  };
  // Sample rates vary per case because the departures depend on the rate: the same 20 Hz corner
  // departs at 384000 Hz and silences at 96000 Hz with -24 dB.
  const Case cases[] = {
      {"bass boost 20 Hz +15 dB", 384000, {"--frequency", "20"}, false, 0.79, 40.7},
      {"bass boost 20 Hz +30 dB", 384000, {"--frequency", "20", "--gain", "30"}, false, 2.64,
       20.0},
      {"lowpass 20 Hz Q 0.71", 384000,
       {"--module", "variable-filters", "--type", "lowpass", "--frequency", "20", "--q", "0.71"},
       false, -1.86, 28.5},
      {"lowpass 20 Hz -24 dB", 96000,
       {"--module", "variable-filters", "--type", "lowpass", "--frequency", "20", "--gain", "-24"},
       true, 0, 0},
      {"global preamp +50 dB", 44100,
       {"--module", "variable-filters", "--type", "global-preamp", "--gain", "50"}, false, -7.86,
       0},
      {"bass boost defaults", 44100, {}, false, 0, 0},
      {"peaking 1 kHz +6 dB Q 1", 44100,
       {"--module", "variable-filters", "--type", "peaking", "--frequency", "1k", "--gain", "6",
        "--q", "1"},
       false, 0, 0},
      {"notch 1 kHz", 48000,
       {"--module", "variable-filters", "--type", "notch", "--frequency", "1k", "--gain", "0"},
       false, 0, 0},
      {"lowpass 1 kHz", 44100,
       {"--module", "variable-filters", "--type", "lowpass", "--frequency", "1k", "--gain", "0"},
       false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::SignalOptions options;
    options.sampleRate = c.sampleRate;
    options.seconds = 0.02;
    options.peakDbfs = -60.0;  // below clipping at +42 dB
    host::AudioData clip;
    clip.samples = host::GenerateSignal(host::SignalKind::kDemo, options);
    // Two channels, so the frame count is half the sample count; 0.02 s keeps the 384 kHz clips
    // short.
    clip.format = {static_cast<int64_t>(clip.samples.size()) / 2, c.sampleRate, 2};
    host::WriteAudioFile(work() / "in.wav", clip);
    std::vector<std::string> args = {"process", At("in.wav"), At("out.wav"), "--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const HostRun run = Run(args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string prefix = "sonquet-host: warning: " + At("in.wav") + ": ";
    const std::string rate = "the sample rate (" + std::to_string(c.sampleRate) + " Hz)";
    // A silent case must warn with that exact line and write zeros in every sample.
    if (c.silent) {
      EXPECT_EQ(run.err, prefix + "every feed-forward Q24 coefficient (b0, b1, b2) truncates to 0 "
                                  "at " + rate + ": the filter outputs silence\n");
      const std::vector<int16_t> out = host::ReadAudioFile(work() / "out.wav").samples;
      EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size()));
      continue;
    }
    // A departure of 0 marks a case whose Q24 words hold the design: the run must print nothing.
    if (c.departureDb == 0.0) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    // "... by +0.79 dB at 40.7 Hz (2.05 dB, not 1.26 dB): ...", the two
    // levels the departure between them.
    const std::regex line(
        std::regex_replace(prefix, std::regex(R"([.()\[\]+*?^$|\\{}])"), R"(\$&)") +
        R"(the Q24 coefficients at the sample rate \()" + std::to_string(c.sampleRate) +
        R"( Hz\) depart from the design by ([+-][0-9]+\.[0-9]{2}) dB at ([0-9.]+) Hz )"
        R"(\((-?[0-9]+\.[0-9]{2}) dB, not (-?[0-9]+\.[0-9]{2}) dB\): the output follows the )"
        R"(coefficients\n)");
    std::smatch figures;
    ASSERT_TRUE(std::regex_match(run.err, figures, line)) << run.err;
    const double departure = std::stod(figures[1]);
    EXPECT_NEAR(departure, c.departureDb, 0.02);
    // The departure is the words' level minus the design's, for example 42.14 - 50.00 = -7.86;
    // each figure is printed to two decimals, so the check allows a little rounding.
    EXPECT_NEAR(std::stod(figures[3]) - std::stod(figures[4]), departure, 0.011);
    // A frequency of 0 marks a flat departure, which has no one place to check.
    if (c.frequencyHz > 0.0) {
      EXPECT_NEAR(std::stod(figures[2]), c.frequencyHz, 0.5);
    }
  }
}

// Standard output a pipe nobody reads any more (as with `| head -0`): the
// output file is complete before the summary line, so the line cannot fail
// the run.
TEST_F(HostProcessFormats, SummaryToAClosedPipeDoesNotFailTheRun) {
  const host::AudioData clip = WriteClip("in.wav");
  // ends[0] is the read end, closed at once, so anything the host writes to its stdout goes to a
  // pipe with no reader.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ::close(ends[0]);
  // Stderr goes to a file beside the work directory, so the test can show the run wrote nothing
  // there.
  const std::filesystem::path errors = work().parent_path() / "closed-pipe-stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the write end of the pipe whose reader is gone.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {SONQUET_HOST_PATH, "process", At("in.wav"), At("out.wav")};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The child gets the test's own environment, passed through environ.
  ASSERT_EQ(posix_spawn(&pid, SONQUET_HOST_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);

  // Success means a normal exit with status 0; if a signal ended the run instead, the message
  // names it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                              : "exit " + std::to_string(WEXITSTATUS(status)));
  EXPECT_EQ(FileText(errors), "");
  // The output file holds every frame of the input, so it was complete before the summary line was
  // written.
  EXPECT_EQ(host::ReadAudioFile(work() / "out.wav").format.frames, clip.format.frames);
}

// Full scale is +32767, -32767 and -32768. The count runs in fixed-length
// runs plus a tail; each length puts full-scale samples at both ends and in
// the middle, among their nearest neighbours that are not full scale.
TEST(CountFullScale, CountsTheThreeExtremesAtAnyLengthAndPosition) {
  // Lengths on both sides of 256 and 512, plus 0, 1, 2 and an odd long one, exercise the
  // fixed-length runs and the tail.
  for (const size_t length : {0u, 1u, 2u, 255u, 256u, 257u, 511u, 512u, 4099u}) {
    std::vector<int16_t> samples(length);
    for (size_t i = 0; i < length; ++i) {
      // Alternating ±32766 sit one step below full scale, the nearest values that must not be
      // counted.
      samples[i] = static_cast<int16_t>(i % 2 == 0 ? 32766 : -32766);
    }
    int64_t expected = 0;
    // The ends and the middle; at length 0, length - 1 wraps to the largest size_t and is skipped,
    // and a position already replaced (length 1 or 2) is skipped too.
    for (const size_t at : {size_t{0}, length / 2, length - 1}) {
      if (at >= length || (samples[at] != 32766 && samples[at] != -32766)) continue;
      const int16_t extremes[] = {32767, -32767, -32768};
      // Cycles through the three extremes. For example, at length 2, position 0 takes 32767 and
      // position 1 takes extremes[(1+1)%3] = -32768; position 1 is then skipped, so expected is 2.
      samples[at] = extremes[(at + expected) % 3];
      ++expected;
    }
    EXPECT_EQ(host::CountFullScale(samples), expected) << length << " samples";
  }
  // A whole vector of -32768 counts every sample, so the most negative value is not lost anywhere
  // in the count.
  EXPECT_EQ(host::CountFullScale(std::vector<int16_t>(1000, -32768)), 1000);
  EXPECT_EQ(host::CountFullScale(std::vector<int16_t>(1000, 0)), 0);
}

}  // namespace
}  // namespace sonquet::test
