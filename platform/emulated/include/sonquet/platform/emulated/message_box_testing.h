#pragma once
// Test hook of the emulated message box: lets tests of higher layers see
// what the user would have been shown.

#include <cstdint>
#include <optional>
#include <string>

#include "sonquet/platform/handles.h"

namespace sonquet::platform::emulated {

struct ShownMessageBox {
  WindowHandle owner = nullptr;
  std::u16string text;
  std::u16string caption;  // as passed; null reads as empty
  std::string textUtf8;
  std::string captionUtf8;  // as displayed, including the default caption
  uint32_t style = 0;
};

// The most recent box shown by any thread, if any since the last reset.
std::optional<ShownMessageBox> LastMessageBox();
void ResetLastMessageBox();

}  // namespace sonquet::platform::emulated
