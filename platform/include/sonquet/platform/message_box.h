#pragma once
#include <cstdint>

#include "sonquet/platform/handles.h"

namespace sonquet::platform {

inline constexpr uint32_t kMessageBoxSetForeground = 0x00010000;
inline constexpr int32_t kMessageBoxResultOk = 1;

// Shows a modal message box with an OK button and returns the button the
// user chose. Blocks the calling thread until the box is closed.
int32_t ShowMessageBox(WindowHandle owner, const char16_t* text, const char16_t* caption,
                       uint32_t style);

}  // namespace sonquet::platform
