// Every row of the host's error table: bad input gives one line naming the
// file or option, the documented exit status, no output file (not even a
// partial one) and a settings store left byte for byte as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "sonquet/settings/settings_store.h"

namespace sonquet::test {
namespace {

// One row of the table. `name` becomes the test's name, `args` is the command line, `exitStatus`
// is the status the host must return, and `mentions` must appear in its single stderr line.
struct ErrorCase {
  // INSTANTIATE_TEST_SUITE_P uses this as the test name, so it must be unique in the table and
  // hold only letters, digits or underscores, or gtest rejects the suite.
  const char* name;
  std::vector<std::string> args;  // {work}/ is replaced by the work folder
  int exitStatus;
  // Matched with find as a plain substring. A fragment such as "OUT" passes wherever it appears in
  // the line, while a full sentence pins the whole wording.
  const char* mentions;      // what the message must name
  // When true, SetUp fills the store with plain text instead of valid settings. The store rows
  // must then fail with status 1 and quote that text, leaving the garbage byte for byte untouched.
  bool corruptStore = false;  // the user's store is not a valid store
};

// Test names say enough; the default printer dumps the bytes.
void PrintTo(const ErrorCase& row, std::ostream* out) { *out << row.name; }

// Builds the same work folder for every row, so each row's paths resolve. There is a valid clip,
// an invalid audio file, a text file, two directories and a symlink, each aimed at one or more
// rows.
class HostErrorTable : public HostTest, public ::testing::WithParamInterface<ErrorCase> {
 protected:
  // Runs before FailsCleanly takes its snapshots. Everything created here is part of filesBefore
  // and storeBefore, so only what the host itself leaves behind can make the comparison fail.
  void SetUp() override {
    WriteClip("in.wav");
    std::ofstream(work() / "corrupt.wav") << "RIFF\x10\x00\x00\x00WAVEfmt this is not audio";
    // Serves UnsupportedInput as an input the host cannot read as audio, and PluginNotALibrary as
    // a file that is not a loadable library.
    std::ofstream(work() / "notes.txt") << "frequency = 60\n";
    // Serves InputIsADirectory and OutputIsADirectory. folder.svg is a directory with a picture
    // extension, so PlotOutputIsAFolder gets past the extension check and must fail on the write
    // with status 1.
    std::filesystem::create_directory(work() / "folder");
    std::filesystem::create_directory(work() / "folder.svg");
    // The target is relative and resolves against the work folder, so link.wav names in.wav.
    // OutputIsInputThroughALink then expects the host to see through the link and report a usage
    // error (2) rather than overwrite its input.
    std::filesystem::create_symlink("in.wav", work() / "link.wav");
    if (GetParam().corruptStore) {
      std::ofstream(store()) << "not a settings store";
    } else {
      // A valid store with known contents makes the byte comparison after the run meaningful.
      // ASSERT_EQ inside SetUp ends the test before the run if writing fails.
      ASSERT_EQ(settings::WriteSetting(u"frequency", 80), 0);
      ASSERT_EQ(settings::WriteSetting(u"q", 70), 0);
    }
  }

  // Replaces only the first "{work}/" in each argument; 7 is that placeholder's length. For
  // example, "{work}/out.wav" with work folder /t/work becomes "/t/work/out.wav". Arguments
  // without it, such as "--gain" or SONQUET_NOT_A_PLUGIN_PATH, pass unchanged, and "" stays empty
  // for the empty-name rows.
  std::vector<std::string> Args() const {
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
      if (const auto at = arg.find("{work}/"); at != std::string::npos) {
        arg.replace(at, 7, work().string() + "/");
      }
    }
    return args;
  }
};

// Every row is checked the same way: snapshot the store and the folder, run once, then require the
// expected status, one prefixed line naming the culprit, an unchanged folder and an unchanged
// store.
TEST_P(HostErrorTable, FailsCleanly) {
  const ErrorCase& row = GetParam();
  // For corruptStore rows this is the garbage text, so a host that repaired or rewrote the store
  // would fail here too.
  const std::string storeBefore = FileText(store());
  const auto filesBefore = WorkFiles();

  const HostRun run = Run(Args());

  EXPECT_EQ(run.exitStatus, row.exitStatus) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  // ASSERT rather than EXPECT, because the checks below index lines[0] and must not run on empty
  // stderr. Two lines fail as well, since the message must be a single line.
  ASSERT_EQ(lines.size(), 1u) << run.err;
  // rfind with position 0 is a prefix test: it returns 0 only if the line starts with the
  // program's name.
  EXPECT_EQ(lines[0].rfind("sonquet-host: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(row.mentions), std::string::npos) << lines[0];
  // The host's own words, not the parser library's.
  EXPECT_FALSE(lines[0].ends_with(" is required")) << lines[0];
  // Each fragment is a substring check against the one line. Any match fails the row, however
  // correct the rest of the message is.
  for (const char* foreign :
       {"not expected", "At Most", "At least", "Expected exactly", "status 1", "registry status",
        "not in range", "not in {", "Could not convert", "ArgumentMismatch", " required ",
        "000000", "Should be true/false", "is not an allowed value", "max_size"}) {
    EXPECT_EQ(lines[0].find(foreign), std::string::npos) << lines[0];
  }
  // WorkFiles lists hidden names too, so a temporary file left from a write that was aborted
  // counts as a change, not only a finished OUT.
  EXPECT_EQ(WorkFiles(), filesBefore);
  EXPECT_EQ(FileText(store()), storeBefore);
}

// Rows with status 1 cover failures found while running; rows with 2 cover the command line. Range
// rows sit one step past each edge, for example frequency 19 and 21933, and gain 51. Rows marked
// true for corruptStore check that store commands refuse the unreadable store. The plot rows
// compile only when SONQUET_HOST_PLOT is defined.
const ErrorCase kErrorCases[] = {
    // Runtime failures (1): files and the library.
    {"MissingInput", {"process", "{work}/missing.wav", "{work}/out.wav"}, 1, "missing.wav"},
    {"InputIsADirectory", {"process", "{work}/folder", "{work}/out.wav"}, 1, "folder"},
    {"CorruptInput", {"process", "{work}/corrupt.wav", "{work}/out.wav"}, 1, "corrupt.wav"},
    {"UnsupportedInput", {"process", "{work}/notes.txt", "{work}/out.wav"}, 1, "notes.txt"},
    {"OutputFolderMissing", {"process", "{work}/in.wav", "{work}/nowhere/out.wav"}, 1, "nowhere"},
    {"OutputBelowAFile", {"process", "{work}/in.wav", "{work}/in.wav/out.wav"}, 1, "out.wav"},
    {"OutputIsADirectory", {"process", "{work}/in.wav", "{work}/folder"}, 1, "folder"},
    {"PluginMissing",
     {"process", "{work}/in.wav", "{work}/out.wav", "--plugin", "{work}/libnothing.so"},
     1,
     "libnothing.so"},
    {"PluginNotALibrary", {"list", "--plugin", "{work}/notes.txt"}, 1, "notes.txt"},
    {"PluginWithoutTheExport", {"list", "--plugin", SONQUET_NOT_A_PLUGIN_PATH}, 1,
     "OrvennaGetDSPModule"},
    {"SaveToCorruptStore",
     {"process", "{work}/in.wav", "{work}/out.wav", "--save"}, 1, "not a settings store", true},
    {"SetInCorruptStore", {"settings", "set", "gain", "3"}, 1, "not a settings store", true},
    {"ResetInCorruptStore", {"settings", "reset"}, 1, "not a settings store", true},
    {"GenerateIntoMissingFolder", {"generate", "sweep", "{work}/nowhere/s.wav"}, 1, "nowhere"},
    // Usage errors (2): the command line.
    {"OutputIsInput", {"process", "{work}/in.wav", "{work}/in.wav"}, 2, "in.wav"},
    {"OutputIsInputByAnotherPath", {"process", "{work}/in.wav", "{work}/./in.wav"}, 2, "in.wav"},
    {"OutputIsInputThroughALink", {"process", "{work}/in.wav", "{work}/link.wav"}, 2, "link.wav"},
    {"UnknownModuleName",
     {"process", "{work}/in.wav", "{work}/out.wav", "--module", "reverb"}, 2, "--module"},
    {"ModuleIndexPastTheLast",
     {"process", "{work}/in.wav", "{work}/out.wav", "--module", "2"}, 2, "--module"},
    {"UnknownAboutModule", {"about", "chorus"}, 2, "chorus"},
    {"UnknownType", {"process", "{work}/in.wav", "{work}/out.wav", "--type", "comb"}, 2, "--type"},
    {"TypeIndexTooLarge", {"process", "{work}/in.wav", "{work}/out.wav", "--type", "8"}, 2, "--type"},
    {"NonNumericFrequency",
     {"process", "{work}/in.wav", "{work}/out.wav", "--frequency", "sixty"}, 2, "--frequency"},
    {"FractionalFrequency",
     {"process", "{work}/in.wav", "{work}/out.wav", "--frequency", "60.5"}, 2, "--frequency"},
    {"FrequencyBelowRange",
     {"process", "{work}/in.wav", "{work}/out.wav", "--frequency", "19"}, 2, "--frequency"},
    {"FrequencyAboveRange",
     {"process", "{work}/in.wav", "{work}/out.wav", "--frequency", "21933"}, 2, "--frequency"},
    {"FrequencyFractionalKilohertz",
     {"process", "{work}/in.wav", "{work}/out.wav", "--frequency", "2.0001k"}, 2, "--frequency"},
    {"FrequencyFractionalHertz",
     {"process", "{work}/in.wav", "{work}/out.wav", "--frequency", "1.5"}, 2, "--frequency"},
    {"FrequencyKilohertzAboveRange",
     {"process", "{work}/in.wav", "{work}/out.wav", "--frequency", "22k"}, 2, "--frequency"},
    {"FrequencyBareSuffix", {"process", "{work}/in.wav", "{work}/out.wav", "--frequency", "k"}, 2,
     "--frequency"},
    {"GainNotWhole", {"process", "{work}/in.wav", "{work}/out.wav", "--gain", "3.5"}, 2,
     "whole dB"},
    {"SettingGainNotWhole", {"settings", "set", "gain", "-0.5"}, 2, "whole dB"},
    {"GainTooHigh", {"process", "{work}/in.wav", "{work}/out.wav", "--gain", "51"}, 2, "--gain"},
    {"GainOverflowsInt", {"process", "{work}/in.wav", "{work}/out.wav", "--gain", "99999999999"},
     2, "--gain"},
    {"QTooSmall", {"process", "{work}/in.wav", "{work}/out.wav", "--q", "0.05"}, 2, "--q"},
    // 0.1 would be stored as 10 hundredths, which load below the design's
    // floor and design the Q 1 filter.
    {"QBelowTheLowestDesigned", {"process", "{work}/in.wav", "{work}/out.wav", "--q", "0.1"}, 2,
     "--q: 0.1 is out of range: Q must be from 0.11 to 100"},
    {"SettingQBelowTheLowestDesigned", {"settings", "set", "q", "0.104"}, 2, "from 0.11 to 100"},
    {"QNotANumber", {"process", "{work}/in.wav", "{work}/out.wav", "--q", "nan"}, 2, "--q"},
    {"BlockZero", {"process", "{work}/in.wav", "{work}/out.wav", "--block", "0"}, 2, "--block"},
    {"MissingOutputArgument", {"process", "{work}/in.wav"}, 2, "OUT"},
    {"UnknownOutputExtension", {"process", "{work}/in.wav", "{work}/out.m4a"}, 2, ".flac"},
    {"TextOutputExtension", {"process", "{work}/in.wav", "{work}/out.txt"}, 2, "--output-type"},
    {"UnknownOutputType",
     {"process", "{work}/in.wav", "{work}/out.wav", "--output-type", "m4a"}, 2, "--output-type"},
    {"EmptyInputName", {"process", "", "{work}/out.wav"}, 2, "IN"},
    {"EmptyOutputName", {"process", "{work}/in.wav", ""}, 2, "OUT"},
    {"EmptyGenerateName", {"generate", "sweep", ""}, 2, "OUT"},
    {"UnknownOption", {"process", "{work}/in.wav", "{work}/out.wav", "--bogus"}, 2, "--bogus"},
    {"NoCommand", {}, 2, "a command is required"},
    {"UnknownCommand", {"equalize", "{work}/in.wav"}, 2, "equalize"},
    {"UnknownSetting", {"settings", "set", "volume", "3"}, 2, "volume"},
    {"SettingOutOfRange", {"settings", "set", "frequency", "-5"}, 2, "frequency"},
    {"SettingUnknownType", {"settings", "set", "type", "allpass"}, 2, "allpass"},
    // A near miss names what was meant.
    {"MistypedCommand", {"proces", "{work}/in.wav", "{work}/out.wav"}, 2,
     "proces: unknown command; did you mean 'process'?"},
    {"MistypedOption", {"process", "{work}/in.wav", "{work}/out.wav", "--gian", "3"}, 2,
     "--gian: unknown option of process; did you mean '--gain'?"},
    {"MistypedModule", {"process", "{work}/in.wav", "{work}/out.wav", "--module", "bas-boost"}, 2,
     "did you mean 'bass-boost'?"},
    {"MistypedType", {"process", "{work}/in.wav", "{work}/out.wav", "--type", "lowpas"}, 2,
     "did you mean 'lowpass'?"},
    {"MistypedSetting", {"settings", "set", "gian", "3"}, 2, "did you mean 'gain'?"},
    {"MistypedSignal", {"generate", "sweeep", "{work}/s.wav"}, 2, "did you mean 'sweep'?"},
    {"ExtraArgument", {"about", "0", "1"}, 2, "1: unexpected argument"},
    {"MissingSettingName", {"settings", "set"}, 2, "NAME: missing (see settings set --help)"},
    {"BlockNotANumber", {"process", "{work}/in.wav", "{work}/out.wav", "--block", "x"}, 2,
     "--block"},
    // Options the chosen module has no use for.
    {"QWithBassBoost", {"process", "{work}/in.wav", "{work}/out.wav", "--q", "2"}, 2,
     "--q: Bass Boost does not use it"},
    {"TypeWithBassBoost",
     {"process", "{work}/in.wav", "{work}/out.wav", "--module", "0", "--type", "lowpass"}, 2,
     "--type: Bass Boost does not use it"},
    {"UnknownSignal", {"generate", "chirp", "{work}/s.wav"}, 2, "chirp"},
    {"SignalRateTooLow", {"generate", "sweep", "{work}/s.wav", "--rate", "100"}, 2,
     "--rate: 100 is out of range: must be a whole number of Hz from 8000 to 384000"},
    {"SignalRateNotWhole", {"generate", "sweep", "{work}/s.wav", "--rate", "8000.5"}, 2,
     "--rate: '8000.5' must be a whole number of Hz from 8000 to 384000"},
    {"SignalLevelNotANumber", {"generate", "sweep", "{work}/s.wav", "--level", "nan"}, 2,
     "--level: 'nan' must be a number of dBFS from -96 to 0"},
    {"SignalLevelInfinite", {"generate", "sweep", "{work}/s.wav", "--level", "-inf"}, 2,
     "--level: '-inf' must be a number of dBFS from -96 to 0"},
    {"SignalSecondsNotANumber", {"generate", "sweep", "{work}/s.wav", "--seconds", "nan"}, 2,
     "--seconds: 'nan' must be a number of seconds from 0.001 to 600"},
    {"SignalSecondsZero", {"generate", "sweep", "{work}/s.wav", "--seconds", "0"}, 2,
     "--seconds: 0 is out of range: must be a number of seconds from 0.001 to 600"},
    {"SignalChannelsNotANumber", {"generate", "sweep", "{work}/s.wav", "--channels", "x"}, 2,
     "--channels: 'x' must be a whole number from 1 to 8"},
    {"SignalSeedNegative", {"generate", "pink", "{work}/s.wav", "--seed", "-1"}, 2,
     "--seed: -1 is out of range: must be a whole number from 0 to 4294967295"},
    {"BlockTooLarge", {"process", "{work}/in.wav", "{work}/out.wav", "--block", "2e6"}, 2,
     "--block: 2e6 is out of range: must be a whole number of frames from 1 to 1048576"},
    {"OptionWithoutItsValue", {"process", "{work}/in.wav", "{work}/out.wav", "--gain"}, 2,
     "--gain: missing its value, DB (see process --help)"},
    {"FlagGivenAValue", {"process", "{work}/in.wav", "{work}/out.wav", "--quiet=maybe"}, 2,
     "--quiet: takes no value"},
    // An option of a command, given before the command's name.
    {"OptionBeforeItsCommand", {"--gain", "3", "process", "{work}/in.wav", "{work}/out.wav"}, 2,
     "--gain: an option of process, given before it: put it after the command name"},
    {"OptionBeforeAnyCommand", {"--gain", "3"}, 2,
     "--gain: an option of process and plot: put it after the command name"},
    {"OptionOfAnotherCommand", {"generate", "sweep", "{work}/s.wav", "--gain", "3"}, 2,
     "--gain: not an option of generate (process and plot take it)"},
#ifdef SONQUET_HOST_PLOT
    {"PlotUnknownExtension", {"plot", "bass-boost", "{work}/response.jpg"}, 2,
     "response.jpg: unknown picture type '.jpg': use .png or .svg"},
    {"PlotNoExtension", {"plot", "bass-boost", "{work}/response"}, 2, "use .png or .svg"},
    {"PlotFolderMissing", {"plot", "bass-boost", "{work}/missing/response.png"}, 1,
     "response.png: cannot write in"},
    {"PlotOutputIsAFolder", {"plot", "bass-boost", "{work}/folder.svg"}, 1, "is a directory"},
    {"PlotQWithBassBoost", {"plot", "bass-boost", "{work}/response.png", "--q", "2"}, 2,
     "--q: Bass Boost does not use it"},
    {"PlotUnknownModule", {"plot", "treble", "{work}/response.png"}, 2, "unknown module 'treble'"},
    {"PlotRateTooLow", {"plot", "0", "{work}/response.png", "--rate", "100"}, 2, "--rate"},
#endif
};

// The name generator returns each row's name. Two rows with the same name, or a name with a
// character outside letters, digits and underscores, would make gtest reject the instantiation.
INSTANTIATE_TEST_SUITE_P(Rows, HostErrorTable, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No SetUp of its own: the test writes the one clip it needs and relies on HostTest for the store
// and the work folder.
class HostValueSpellings : public HostTest {};

// Numbers are read by their value, and names whatever their case: each
// spelling stores, or runs with, what its plain form does.
TEST_F(HostValueSpellings, AcceptsEveryWritingOfAValue) {
  // The two process cases read this clip. Their outputs, a.wav and b.wav, are new names, so
  // nothing is overwritten.
  WriteClip("in.wav");
  // `setting` is nullptr for a run that stores nothing (the generate case), so only its exit
  // status is checked here. Its file is checked after the loop.
  const struct {
    std::vector<std::string> args;
    const char16_t* setting;  // what must then be stored, when a setting
    int32_t stored;
  } cases[] = {
      {{"settings", "set", "frequency", "60.0"}, u"frequency", 60},
      {{"settings", "set", "frequency", "1e3"}, u"frequency", 1000},
      {{"settings", "set", "frequency", "1K"}, u"frequency", 1000},
      {{"settings", "set", "gain", "-3.0"}, u"gain", -3},
      {{"settings", "set", "gain", "+2E1"}, u"gain", 20},
      {{"settings", "set", "type", "7.0"}, u"type", 7},
      {{"settings", "set", "Type", "LowPass"}, u"type", 1},
      {{"process", At("in.wav"), At("a.wav"), "--quiet", "--module", "Bass-Boost", "--block",
        "1e3", "--gain", "6.0", "--save"},
       u"gain", 6},
      {{"process", At("in.wav"), At("b.wav"), "--quiet", "--module", "VARIABLE-FILTERS", "--type",
        "Peaking", "--frequency", "1.5K", "--save"},
       u"frequency", 1500},
      {{"generate", "Sweep", At("s.wav"), "--rate", "8e3", "--channels", "1.0", "--seconds",
        "1e-2", "--seed", "7.0"},
       nullptr, 0},
  };
  // Cases run in order against one store, and later runs overwrite earlier values. Each
  // ReadSetting therefore runs straight after its own case; for example "1e3" must read back 1000
  // where "60.0" had left 60.
  for (const auto& c : cases) {
    // Each case has at least four arguments, which these indexes need. The trace labels a failure
    // with the first four words of the failing command.
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2] + " " + c.args[3]);
    const HostRun run = Run(c.args);
    // ASSERT stops the loop at the first rejected spelling, so later cases never run on a store
    // left in an unexpected state.
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    if (c.setting != nullptr) {
      // The fallback -99999 matches no expected value, so a setting that was never written fails
      // instead of passing by accident.
      EXPECT_EQ(settings::ReadSetting(c.setting, -99999), c.stored);
    }
  }
  // Only the generate case wrote s.wav. "8e3" must have been read as 8000 and "1.0" channels as 1,
  // not rejected or truncated to something else.
  EXPECT_EQ(host::ReadAudioFile(work() / "s.wav").format.sampleRate, 8000);
  EXPECT_EQ(host::ReadAudioFile(work() / "s.wav").format.channels, 1);
}

}  // namespace
}  // namespace sonquet::test
