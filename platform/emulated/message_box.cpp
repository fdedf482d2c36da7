#include "sonquet/platform/message_box.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "sonquet/platform/emulated/message_box_testing.h"
#include "sonquet/platform/emulated/utf16.h"

namespace sonquet::platform {
namespace {

using emulated::ShownMessageBox;

// The platform shows this caption when none is given.
constexpr std::string_view kDefaultCaption = "Error";

std::mutex gLastBoxMutex;
std::optional<ShownMessageBox> gLastBox;

void Remember(const ShownMessageBox& box) {
  std::lock_guard lock(gLastBoxMutex);
  gLastBox = box;
}

// Message texts use CR LF line breaks; terminals want LF alone.
std::string WithUnixLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Log readers expect one line per box.
std::string OnOneLine(std::string_view text) {
  std::string out = WithUnixLineBreaks(text);
  for (char& c : out) {
    if (c == '\n') c = ' ';
  }
  return out;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

// Reads straight from the descriptor so no stdio buffer or EOF flag left
// over from earlier input decides when the box closes.
void WaitForEnter() {
  char c = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') return;
  }
}

}  // namespace

int32_t ShowMessageBox(WindowHandle owner, const char16_t* text, const char16_t* caption,
                       uint32_t style) {
  ShownMessageBox box;
  box.owner = owner;
  box.style = style;
  box.text = emulated::NulTerminatedView(text);
  box.caption = emulated::NulTerminatedView(caption);
  box.textUtf8 = emulated::Utf16ToUtf8(box.text);
  box.captionUtf8 =
      caption == nullptr ? std::string(kDefaultCaption) : emulated::Utf16ToUtf8(box.caption);

  // Recorded before blocking, so a test can see a box that is still open.
  Remember(box);

  if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1) {
    WriteAll(STDERR_FILENO, "\n" + WithUnixLineBreaks(box.captionUtf8) + "\n\n" +
                                WithUnixLineBreaks(box.textUtf8) + "\n\n[ OK ] ");
    WaitForEnter();
  } else {
    WriteAll(STDERR_FILENO, OnOneLine(box.captionUtf8) + ": " + OnOneLine(box.textUtf8) + "\n");
  }
  return kMessageBoxResultOk;
}

namespace emulated {

std::optional<ShownMessageBox> LastMessageBox() {
  std::lock_guard lock(gLastBoxMutex);
  return gLastBox;
}

void ResetLastMessageBox() {
  std::lock_guard lock(gLastBoxMutex);
  gLastBox.reset();
}

}  // namespace emulated
}  // namespace sonquet::platform
