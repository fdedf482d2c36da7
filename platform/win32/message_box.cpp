/*
 * Shows a message box by passing the owner, text, caption and style to MessageBoxW and returning
 * its result unchanged.
 */
#include "sonquet/platform/message_box.h"

#include "win32_types.h"

namespace sonquet::platform {

int32_t ShowMessageBox(WindowHandle owner, const char16_t* text, const char16_t* caption,
                       uint32_t style) {
  return MessageBoxW(win32::ToWindow(owner), win32::Wide(text), win32::Wide(caption), style);
}

}  // namespace sonquet::platform
