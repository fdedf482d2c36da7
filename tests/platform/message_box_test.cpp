/*
 * Tests ShowMessageBox with standard input and standard error redirected. When input is /dev/null,
 * it must write the caption and text as one line on stderr and return OK. When input is a
 * pseudo-terminal, it must draw the box there and return once an answer has been typed. After each
 * call, the emulated LastMessageBox record is checked for the owner, the UTF-16 strings as given,
 * their UTF-8 forms and the style. The fixture resets that record before every test, so a box left
 * by an earlier test cannot satisfy a check.
 */
#include "sonquet/platform/message_box.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sonquet/platform/emulated/message_box_testing.h"

namespace sonquet::platform {
namespace {

using emulated::LastMessageBox;

// Points standard input and standard error at other descriptors for the
// duration of a test, restoring them afterwards.
class RedirectedStdio {
 public:
  // Both originals are duplicated before dup2 overwrites descriptors 0 and 2, so the destructor
  // still has copies to restore from.
  RedirectedStdio(int input, int error)
      : savedInput_(::dup(STDIN_FILENO)), savedError_(::dup(STDERR_FILENO)) {
    ::dup2(input, STDIN_FILENO);
    ::dup2(error, STDERR_FILENO);
  }
  // The saved copies must stay open until dup2 has used them, which is why closing comes last.
  ~RedirectedStdio() {
    ::dup2(savedInput_, STDIN_FILENO);
    ::dup2(savedError_, STDERR_FILENO);
    ::close(savedInput_);
    ::close(savedError_);
  }
  // A copy would restore and close the same saved descriptors a second time, so copying is
  // forbidden.
  RedirectedStdio(const RedirectedStdio&) = delete;
  RedirectedStdio& operator=(const RedirectedStdio&) = delete;

 private:
  int savedInput_;
  int savedError_;
};

// Reads until nothing arrives for 100 ms, or until read reports end of file or an error. The poll
// timeout keeps a terminal master, which never reports end of file, from blocking forever. For
// example, a pipe holding 40 bytes with its writer closed yields those 40 bytes, then read returns
// 0 and the loop stops.
std::string ReadAll(int fd) {
  std::string out;
  char chunk[512];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) break;
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    out.append(chunk, static_cast<size_t>(got));
  }
  return out;
}

// Without a terminal nobody can answer, so the box is one line on stderr.
std::string ShowWithoutTerminal(const char16_t* text, const char16_t* caption) {
  int errorPipe[2];
  EXPECT_EQ(::pipe(errorPipe), 0);
  // /dev/null is not a terminal and reads end at once, which is what makes ShowMessageBox take the
  // one-line path.
  const int noInput = ::open("/dev/null", O_RDONLY);
  {
    // The scope restores stderr before the pipe's write end is closed below. After that no
    // descriptor refers to the write end, so ReadAll sees end of file instead of waiting out its
    // timeout.
    RedirectedStdio redirected(noInput, errorPipe[1]);
    EXPECT_EQ(ShowMessageBox(nullptr, text, caption, 0), kMessageBoxResultOk);
  }
  ::close(noInput);
  ::close(errorPipe[1]);
  std::string shown = ReadAll(errorPipe[0]);
  ::close(errorPipe[0]);
  return shown;
}

class MessageBoxTest : public ::testing::Test {
 protected:
  // Without this reset, LastMessageBox could still hold a box shown by an earlier test.
  void SetUp() override { emulated::ResetLastMessageBox(); }
};

TEST_F(MessageBoxTest, WithoutTerminalPrintsOneLineAndRemembersTheBox) {
  int owner = 0;
  // Any non-null pointer serves as the owner, since the test only checks that it comes back
  // unchanged.
  auto* window = reinterpret_cast<WindowHandle>(&owner);
  int errorPipe[2];
  ASSERT_EQ(::pipe(errorPipe), 0);
  const int noInput = ::open("/dev/null", O_RDONLY);
  {
    RedirectedStdio redirected(noInput, errorPipe[1]);
    EXPECT_EQ(ShowMessageBox(window, u"Settings could not be saved.\r\nTry again.", u"Sonquet",
                             kMessageBoxSetForeground),
              kMessageBoxResultOk);
  }
  ::close(noInput);
  ::close(errorPipe[1]);
  // The "\r\n" in the text became a single space so the output stays one line, and the caption is
  // followed by ": ". The stored text checked below still has the line break.
  EXPECT_EQ(ReadAll(errorPipe[0]), "Sonquet: Settings could not be saved. Try again.\n");
  ::close(errorPipe[0]);

  const auto box = LastMessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->owner, window);
  EXPECT_EQ(box->text, u"Settings could not be saved.\r\nTry again.");
  EXPECT_EQ(box->caption, u"Sonquet");
  EXPECT_EQ(box->captionUtf8, "Sonquet");
  EXPECT_EQ(box->style, kMessageBoxSetForeground);
}

TEST_F(MessageBoxTest, MissingStringsShowTheDefaults) {
  // A null text prints as empty, and a null caption becomes "Error".
  EXPECT_EQ(ShowWithoutTerminal(nullptr, nullptr), "Error: \n");
  const auto box = LastMessageBox();
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, u"");
  EXPECT_EQ(box->captionUtf8, "Error");
}

TEST_F(MessageBoxTest, TextIsConvertedToUtf8) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string utf8;
  };
  // A valid surrogate pair becomes one four-byte sequence. An unpaired surrogate becomes the
  // three-byte replacement character whether it sits at the end, stands alone, comes before a
  // letter or appears in reversed order. The reversed pair therefore gives two replacements, not
  // one character.
  const Case cases[] = {
      {"ASCII", u"Bass +6 dB", "Bass +6 dB"},
      {"two and three byte forms", u"\u00E9\u20AC\uFFFF", "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF"},
      {"surrogate pair", u"\U0001F3B5", "\xF0\x9F\x8E\xB5"},
      {"highest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"lone high surrogate at the end", std::u16string(u"a") + char16_t(0xD83C),
       "a\xEF\xBF\xBD"},
      {"lone low surrogate", std::u16string(1, char16_t(0xDFB5)) + u"b", "\xEF\xBF\xBD" "b"},
      {"high surrogate before a letter", std::u16string(1, char16_t(0xD83C)) + u"c",
       "\xEF\xBF\xBD" "c"},
      {"reversed pair", std::u16string{char16_t(0xDFB5), char16_t(0xD83C)},
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The caption is non-ASCII as well, so the caption also goes through the UTF-8 conversion in
    // every case.
    EXPECT_EQ(ShowWithoutTerminal(c.text.c_str(), u"\u00C4"), "\xC3\x84: " + c.utf8 + "\n");
    EXPECT_EQ(LastMessageBox()->textUtf8, c.utf8);
  }
}

// On a terminal the box waits for Enter, or for the end of input.
TEST_F(MessageBoxTest, OnATerminalWaitsForEnterOrEndOfInput) {
  // With the terminal's default settings, "\x04" is the end-of-file character, so a read on the
  // slave returns 0 instead of a line.
  for (const char* answer : {"\n", "\x04"}) {
    SCOPED_TRACE(answer[0] == '\n' ? "Enter" : "end of input");
    // The slave side becomes stdin and stderr for the call. The master plays the user, typing the
    // answer and reading back what was drawn.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Answered before the box appears, so the call returns without help.
    ASSERT_EQ(::write(master, answer, 1), 1);
    {
      RedirectedStdio redirected(terminal, terminal);
      EXPECT_EQ(ShowMessageBox(nullptr, u"Line one\r\nLine two", u"Sonquet", 0),
                kMessageBoxResultOk);
    }
    // The checks look only for fragments, because framing and spacing around them are not fixed.
    // "[ OK ]" is the button, and each text line appears on its own.
    const std::string screen = ReadAll(master);
    EXPECT_NE(screen.find("Sonquet"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Line one"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Line two"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[ OK ]"), std::string::npos) << screen;
    ::close(terminal);
    ::close(master);
  }
}

}  // namespace
}  // namespace sonquet::platform
