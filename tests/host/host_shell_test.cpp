// What the shell offers around the program: completion of commands,
// options and names, and the manual page built from the commands' help.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "host_runner.h"

namespace sonquet::test {
namespace {

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Output of a shell command line, run by bash.
std::string Shell(const std::string& script) {
  const std::string command = "bash -c " + Quoted(script) + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run bash";
  std::string out;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

// The candidates bash would offer with the cursor at the end of `words`
// (the last one being completed); the program is the built host.
std::set<std::string> Complete(const std::vector<std::string>& words) {
  std::string array = Quoted(SONQUET_HOST_PATH);
  for (const std::string& word : words) array += " " + Quoted(word);
  const std::string script = "source " + Quoted(SONQUET_COMPLETION_PATH) +
                             "; COMP_WORDS=(" + array + "); COMP_CWORD=" +
                             std::to_string(words.size()) +
                             "; _sonquet_host; printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::set<std::string> candidates;
  for (const std::string& line : Lines(Shell(script))) {
    if (!line.empty()) candidates.insert(line);
  }
  return candidates;
}

struct CompletionCase {
  const char* name;
  std::vector<std::string> words;
  std::set<std::string> expected;
};

void PrintTo(const CompletionCase& row, std::ostream* out) { *out << row.name; }

class HostCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(HostCompletion, OffersWhatFitsThere) {
  EXPECT_EQ(Complete(GetParam().words), GetParam().expected);
}

#ifdef SONQUET_HOST_PLOT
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
#ifdef SONQUET_HOST_PLOT
    {"PlotModule", {"plot", "var"}, {"variable-filters"}},
    {"OptionOfPlot", {"plot", "0", "r.png", "--ra"}, {"--rate"}},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, HostCompletion, ::testing::ValuesIn(kCompletionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every command the program lists has its section, and every option its
// help names is in it; groff reads the page without a warning.
TEST(HostManualPage, CoversEveryCommandAndRendersCleanly) {
  const std::string page = FileText(SONQUET_MAN_PAGE_PATH);
  ASSERT_FALSE(page.empty()) << SONQUET_MAN_PAGE_PATH;
  const std::string help = Shell(Quoted(SONQUET_HOST_PATH) + " --help");
  const size_t listed = help.find("Subcommands:");
  ASSERT_NE(listed, std::string::npos) << help;
  int commands = 0;
  for (const std::string& line : Lines(help.substr(listed))) {
    if (line.rfind("  ", 0) != 0) continue;
    const std::string command = line.substr(2, line.find(' ', 2) - 2);
    SCOPED_TRACE(command);
    ++commands;
    EXPECT_NE(page.find(".SS " + command + "\n"), std::string::npos);
    const std::string options = Shell(Quoted(SONQUET_HOST_PATH) + " " + command +
                                      " --help | grep -o -- '--[a-z][a-z-]*' | sort -u");
    for (const std::string& option : Lines(options)) {
      EXPECT_NE(page.find(option), std::string::npos) << option;
    }
  }
  EXPECT_EQ(commands, kCommands);
  EXPECT_EQ(Shell("groff -man -ww -z -Tutf8 " + Quoted(SONQUET_MAN_PAGE_PATH)), "");
}

}  // namespace
}  // namespace sonquet::test
