// What the shell offers around the program: completion of commands,
// options and names, and the manual page built from the commands' help.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host_runner.h"
#include "io/output_types.h"

namespace sonquet::test {
namespace {

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Output of a shell command line, run by bash.
std::string Shell(const std::string& script) {
  // Sending stderr into the same pipe means groff warnings and bash errors land in the returned
  // text. Callers that expect "" therefore fail on any diagnostic.
  const std::string command = "bash -c " + Quoted(script) + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  // A failed popen returns a message rather than an empty string, so a check for empty output
  // cannot pass by accident.
  if (pipe == nullptr) return "cannot run bash";
  std::string out;
  char buffer[4096];
  // Reads until fread returns 0 and appends only the bytes each call got.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// The candidates bash would offer with the cursor at the end of `words`
// (the last one being completed); the program is the built host.
// In the order offered, repeats included.
std::vector<std::string> CompletionList(const std::vector<std::string>& words) {
  // The host path comes first as COMP_WORDS[0], and COMP_CWORD is set to words.size(), which
  // indexes the last word. For {"pro"}, that gives COMP_WORDS=(host 'pro') and COMP_CWORD=1.
  std::string array = Quoted(SONQUET_HOST_PATH);
  for (const std::string& word : words) array += " " + Quoted(word);
  // printf prints one line per COMPREPLY entry. An empty COMPREPLY still prints a single empty
  // line, which the check below drops; that is how NothingForANumber gets {}.
  const std::string script = "source " + Quoted(SONQUET_COMPLETION_PATH) +
                             "; COMP_WORDS=(" + array + "); COMP_CWORD=" +
                             std::to_string(words.size()) +
                             "; _sonquet_host; printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::vector<std::string> candidates;
  for (const std::string& line : Lines(Shell(script))) {
    if (!line.empty()) candidates.push_back(line);
  }
  return candidates;
}

// Collapses the list to a set, so order and repeats don't matter here. OffersEachOptionOnce uses
// CompletionList directly to see the repeats.
std::set<std::string> Complete(const std::vector<std::string>& words) {
  const std::vector<std::string> list = CompletionList(words);
  return {list.begin(), list.end()};
}

struct CompletionCase {
  const char* name;
  std::vector<std::string> words;
  std::set<std::string> expected;
};

// Lets gtest print a failing row by its name instead of dumping its bytes.
void PrintTo(const CompletionCase& row, std::ostream* out) { *out << row.name; }

class HostCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(HostCompletion, OffersWhatFitsThere) {
  EXPECT_EQ(Complete(GetParam().words), GetParam().expected);
}

#ifdef SONQUET_HOST_PLOT
// The number of subcommands the host's --help must list. It includes plot only in builds with
// SONQUET_HOST_PLOT, matching the EveryCommand row.
constexpr int kCommands = 8;
#else
constexpr int kCommands = 7;
#endif

const CompletionCase kCompletionCases[] = {
    {"Command", {"pro"}, {"process"}},
    {"EveryCommand", {""},
     {"process", "configure", "about", "list", "settings", "generate", "demo",
#ifdef SONQUET_HOST_PLOT
      "plot"
#endif
     }},
    {"CommandAfterPlugin", {"--plugin", "x.so", "li"}, {"list"}},
    {"OptionOfProcess", {"process", "in.wav", "out.wav", "--mo"}, {"--module"}},
    {"OptionsFromTheProgramsHelp", {"process", "in.wav", "out.wav", "--f"},
     {"--force", "--frequency"}},
    {"OptionOfGenerate", {"generate", "sweep", "s.wav", "--ra"}, {"--rate"}},
    {"GlobalOption", {"--ver"}, {"--version"}},
    {"ModuleName", {"process", "a", "b", "--module", "var"}, {"variable-filters"}},
    {"TypeName", {"process", "a", "b", "--type", "low"}, {"lowpass", "lowshelf"}},
    {"AboutModule", {"about", "b"}, {"bass-boost"}},
    {"SettingName", {"settings", "set", "ga"}, {"gain"}},
    {"SettingsAction", {"settings", "re"}, {"reset"}},
    {"Signal", {"generate", "sw"}, {"sweep"}},
    {"NothingForANumber", {"process", "a", "b", "--gain", ""}, {}},
    {"OutputTypeStarted", {"process", "a", "b", "--output-type", "o"}, {"ogg", "opus"}},
    {"Bits", {"process", "a", "b", "--bits", ""}, {"16", "24"}},
#ifdef SONQUET_HOST_PLOT
    {"PlotModule", {"plot", "var"}, {"variable-filters"}},
    {"OptionOfPlot", {"plot", "0", "r.png", "--ra"}, {"--rate"}},
#endif
};

// Each instance is named after its row's name field, which gtest requires to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostCompletion, ::testing::ValuesIn(kCompletionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every type the host writes, as it names them.
TEST(HostCompletionList, OffersEveryOutputType) {
  std::set<std::string> types;
  std::string names = host::OutputTypeNames() + ",";
  // The appended comma lets the last name end at a comma like the others. Each pass takes the text
  // before the first comma, skips one leading space, then erases through that comma. For example,
  // "wav, flac," yields "wav" and then "flac".
  for (size_t comma; (comma = names.find(',')) != std::string::npos; names.erase(0, comma + 1)) {
    types.insert(names.substr(names[0] == ' ' ? 1 : 0, comma - (names[0] == ' ' ? 1 : 0)));
  }
  ASSERT_GE(types.size(), 10u);
  EXPECT_EQ(Complete({"process", "a", "b", "--output-type", ""}), types);
}

// The help names --help itself; offered once all the same.
TEST(HostCompletionList, OffersEachOptionOnce) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--"}, {"process", "a", "b", "--"}, {"generate", "--"}}) {
    const std::vector<std::string> list = CompletionList(words);
    const std::set<std::string> distinct(list.begin(), list.end());
    EXPECT_EQ(list.size(), distinct.size()) << words.front();
    EXPECT_EQ(distinct.count("--help"), 1u) << words.front();
  }
}

// Every command the program lists has its section, and every option its
// help names is in it; groff reads the page without a warning.
TEST(HostManualPage, CoversEveryCommandAndRendersCleanly) {
  const std::string page = FileText(SONQUET_MAN_PAGE_PATH);
  ASSERT_FALSE(page.empty()) << SONQUET_MAN_PAGE_PATH;
  const std::string help = Shell(Quoted(SONQUET_HOST_PATH) + " --help");
  // Only lines after "Subcommands:" that start with two spaces count as commands. The name runs
  // from column 2 to the next space, so "  process  Run" gives "process"; a line with no later
  // space gives the rest of the line.
  const size_t listed = help.find("Subcommands:");
  ASSERT_NE(listed, std::string::npos) << help;
  int commands = 0;
  for (const std::string& line : Lines(help.substr(listed))) {
    if (line.rfind("  ", 0) != 0) continue;
    const std::string command = line.substr(2, line.find(' ', 2) - 2);
    SCOPED_TRACE(command);
    ++commands;
    EXPECT_NE(page.find(".SS " + command + "\n"), std::string::npos);
    // grep -o pulls every --word token out of the command's help, and sort -u removes repeats.
    // Each token only has to appear somewhere in the page, not necessarily in that command's
    // section.
    const std::string options = Shell(Quoted(SONQUET_HOST_PATH) + " " + command +
                                      " --help | grep -o -- '--[a-z][a-z-]*' | sort -u");
    for (const std::string& option : Lines(options)) {
      EXPECT_NE(page.find(option), std::string::npos) << option;
    }
  }
  EXPECT_EQ(commands, kCommands);
  // -ww turns on all warnings and -z discards the formatted output. Only diagnostics reach the
  // captured text, so "" means a clean read.
  EXPECT_EQ(Shell("groff -man -ww -z -Tutf8 " + Quoted(SONQUET_MAN_PAGE_PATH)), "");
}

// As man shows it in an 80-column terminal: no line runs past the edge.
TEST(HostManualPage, FitsEightyColumns) {
  // The -r settings give an 80-column line and a 7-column indent. The -P flags keep bold,
  // underline and overstrike sequences out of the text, so size() counts only visible characters.
  const std::string rendered = Shell("groff -man -Tascii -rLL=80n -rIN=7n -P-cbou " +
                                     Quoted(SONQUET_MAN_PAGE_PATH));
  // Without this check, an empty or failed render would pass the width loop trivially.
  ASSERT_NE(rendered.find("SYNOPSIS"), std::string::npos) << rendered;
  for (const std::string& line : Lines(rendered)) EXPECT_LE(line.size(), 80u) << line;
}

TEST(HostManualPage, NamesItsEnvironmentAndRelatedPages) {
  const std::string page = FileText(SONQUET_MAN_PAGE_PATH);
  const size_t environment = page.find(".SH ENVIRONMENT\n");
  const size_t files = page.find(".SH FILES\n");
  ASSERT_NE(environment, std::string::npos);
  ASSERT_NE(files, std::string::npos);
  // The span runs from the ENVIRONMENT heading up to FILES. Each variable must appear there as its
  // own .B line.
  const std::string section = page.substr(environment, files - environment);
  for (const char* variable : {"SONQUET_REGISTRY", "TMPDIR", "XDG_CONFIG_HOME"}) {
    EXPECT_NE(section.find(".B " + std::string(variable) + "\n"), std::string::npos) << variable;
  }
  EXPECT_NE(page.find(".SH SEE ALSO\n"), std::string::npos);
}

}  // namespace
}  // namespace sonquet::test
