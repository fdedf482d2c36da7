#pragma once
#include <string>

#include "sonquet/platform/emulated/utf16.h"

namespace sonquet::host {

// The library's and the settings table's UTF-16 text, as the terminal
// writes it. `text` is NUL-terminated.
inline std::string Utf16ToUtf8(const char16_t* text) {
  return platform::emulated::Utf16ToUtf8(platform::emulated::NulTerminatedView(text));
}

}  // namespace sonquet::host
