// The configure command in a real pseudo-terminal (tmux, 80 x 24): keys in,
// the screen and the stored settings checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>

#include "host_fixture.h"
#include "sonquet/settings/settings_store.h"

namespace sonquet::test {
namespace {

std::string Capture(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> chunk{};
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) text.append(chunk.data(), n);
    pclose(pipe);
  }
  return text;
}

// One tmux server of the test's own, holding the host in an 80 x 24 pane.
class TerminalSession {
 public:
  TerminalSession(const std::string& hostArguments, const std::string& store)
      : socket_("sonquet-test-" + std::to_string(getpid())) {
    const std::string command = std::string(SONQUET_HOST_PATH) + " " + hostArguments +
                                "; echo EXIT=$?; sleep 600";
    Tmux("new-session -d -s host -x 80 -y 24 -e SONQUET_REGISTRY=" + store + " '" + command + "'");
  }
  ~TerminalSession() { Tmux("kill-server"); }

  void Keys(const std::string& keys) { Tmux("send-keys -t host " + keys); }

  std::string Screen() { return Capture("tmux -L " + socket_ + " capture-pane -p -t host"); }

  // Waits until the screen shows every one of `texts` (the host draws
  // asynchronously, and a capture may catch a screen half drawn); returns
  // the last screen either way.
  std::string WaitFor(std::initializer_list<std::string_view> texts) {
    std::string screen;
    for (int attempt = 0; attempt < 400; ++attempt) {
      screen = Screen();
      if (std::ranges::all_of(texts, [&](std::string_view text) {
            return screen.find(text) != std::string::npos;
          })) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return screen;
  }
  std::string WaitFor(std::string_view text) { return WaitFor({text}); }

 private:
  void Tmux(const std::string& arguments) {
    const std::string command = "tmux -L " + socket_ + " " + arguments + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::string socket_;
};

class ConfigureTest : public HostTest {
 protected:
  void Store(int32_t frequency, int32_t gain, int32_t q, int32_t type) {
    settings::WriteSetting(u"frequency", frequency);
    settings::WriteSetting(u"gain", gain);
    settings::WriteSetting(u"q", q);
    settings::WriteSetting(u"type", type);
  }
};

bool Shows(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

TEST_F(ConfigureTest, KeysMoveTheControlsAndClosingSaves) {
  Store(60, 15, 70, 5);
  TerminalSession terminal("configure variable-filters", store().string());
  std::string screen =
      terminal.WaitFor({"Lowshelf (Bass Boost)", "Adjust Filter", "Freq: 60Hz", "Boost: 15dB"});
  EXPECT_TRUE(Shows(screen, "Adjust Filter")) << screen;
  EXPECT_TRUE(Shows(screen, "Freq: 60Hz")) << screen;
  EXPECT_TRUE(Shows(screen, "Boost: 15dB")) << screen;

  terminal.Keys("End");  // the frequency slider has the focus first
  EXPECT_TRUE(Shows(terminal.WaitFor("Freq: 21932Hz"), "Freq: 21932Hz"));
  terminal.Keys("Tab Left Left");
  EXPECT_TRUE(Shows(terminal.WaitFor("Boost: 13dB"), "Boost: 13dB"));
  terminal.Keys("Tab Up");
  EXPECT_TRUE(Shows(terminal.WaitFor("Notch (Freq. Mute)"), "Notch (Freq. Mute)"));
  terminal.Keys("Tab Home");  // Tab wraps round to the frequency slider
  EXPECT_TRUE(Shows(terminal.WaitFor("Freq: 20Hz"), "Freq: 20Hz"));
  terminal.Keys("q");
  screen = terminal.WaitFor("EXIT=");
  EXPECT_TRUE(Shows(screen, "EXIT=0")) << screen;

  EXPECT_EQ(settings::ReadSetting(u"frequency", 0), 20);
  EXPECT_EQ(settings::ReadSetting(u"gain", 0), 13);
  EXPECT_EQ(settings::ReadSetting(u"q", 0), 70);  // no dialog touches q
  EXPECT_EQ(settings::ReadSetting(u"type", 0), 4);
}

// Shift-Tab walks the focus backwards, wrapping from the first control to
// the last; PgUp and PgDn move a slider by a fifth of its range, and no
// further than its ends.
TEST_F(ConfigureTest, ShiftTabGoesBackAndPagesMoveAFifthOfTheSlider) {
  Store(20, 15, 70, 5);
  TerminalSession terminal("configure variable-filters", store().string());
  std::string screen = terminal.WaitFor({"Lowshelf (Bass Boost)", "Freq: 20Hz"});
  EXPECT_TRUE(Shows(screen, "Freq: 20Hz")) << screen;

  terminal.Keys("NPage");  // position 0 to 1400
  screen = terminal.WaitFor("Freq: 81Hz");
  EXPECT_TRUE(Shows(screen, "Freq: 81Hz")) << screen;
  terminal.Keys("BTab Down");  // back from the first control: the list, the last
  screen = terminal.WaitFor("Highshelf (Treble Boost)");
  EXPECT_TRUE(Shows(screen, "Highshelf (Treble Boost)")) << screen;
  terminal.Keys("BTab PPage");  // the gain slider, position 65 to 45
  screen = terminal.WaitFor("Boost: -5dB");
  EXPECT_TRUE(Shows(screen, "Boost: -5dB")) << screen;
  terminal.Keys("NPage NPage NPage");  // 65, 85, then 100 rather than 105
  screen = terminal.WaitFor("Boost: 50dB");
  EXPECT_TRUE(Shows(screen, "Boost: 50dB")) << screen;
  terminal.Keys("BTab PPage PPage");  // the frequency slider: 1400, 0 rather than -1400
  screen = terminal.WaitFor("Freq: 20Hz");
  EXPECT_TRUE(Shows(screen, "Freq: 20Hz")) << screen;
  terminal.Keys("q");
  screen = terminal.WaitFor("EXIT=");
  EXPECT_TRUE(Shows(screen, "EXIT=0")) << screen;

  EXPECT_EQ(settings::ReadSetting(u"frequency", 0), 20);
  EXPECT_EQ(settings::ReadSetting(u"gain", 0), 50);
  EXPECT_EQ(settings::ReadSetting(u"type", 0), 6);
}

TEST_F(ConfigureTest, ClosingAtOnceKeepsTheStoredValues) {
  Store(1000, -6, 250, 7);
  TerminalSession terminal("configure bass-boost", store().string());
  const std::string screen =
      terminal.WaitFor({"Boost: -6dB", "Adjust Boost", "Frequency: 1000Hz", "Esc/q: close"});
  EXPECT_TRUE(Shows(screen, "Adjust Boost")) << screen;
  EXPECT_TRUE(Shows(screen, "Frequency: 1000Hz")) << screen;
  // What closing does, where the keys are named.
  EXPECT_TRUE(Shows(screen, "Every change applies at once.  Esc/q: close, keeping them"))
      << screen;
  terminal.Keys("Escape");
  EXPECT_TRUE(Shows(terminal.WaitFor("EXIT="), "EXIT=0"));
  EXPECT_EQ(settings::ReadSetting(u"frequency", 0), 1000);
  EXPECT_EQ(settings::ReadSetting(u"gain", 0), -6);
  EXPECT_EQ(settings::ReadSetting(u"q", 0), 250);
  EXPECT_EQ(settings::ReadSetting(u"type", 0), 7);
}

// Ctrl-C is not closing: the live changes are dropped, the store is as it
// was, and the status says which signal ended the dialog.
TEST_F(ConfigureTest, CtrlCSavesNothingAndSaysSo) {
  Store(1000, -6, 250, 7);
  TerminalSession terminal("configure bass-boost", store().string());
  terminal.WaitFor("Boost: -6dB");
  terminal.Keys("End");
  EXPECT_TRUE(Shows(terminal.WaitFor("Frequency: 21932Hz"), "Frequency: 21932Hz"));
  terminal.Keys("C-c");
  const std::string screen = terminal.WaitFor("EXIT=");
  EXPECT_TRUE(Shows(screen, "EXIT=130")) << screen;
  EXPECT_TRUE(Shows(screen, "sonquet-host: interrupted (Interrupt): the settings were not saved"))
      << screen;
  EXPECT_EQ(settings::ReadSetting(u"frequency", 0), 1000);
  EXPECT_EQ(settings::ReadSetting(u"gain", 0), -6);
  EXPECT_EQ(settings::ReadSetting(u"q", 0), 250);
  EXPECT_EQ(settings::ReadSetting(u"type", 0), 7);
}

TEST_F(ConfigureTest, NeedsATerminal) {
  const HostRun run = Run({"configure", "bass-boost"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(store()));
}

}  // namespace
}  // namespace sonquet::test
