// The dialog operations of the platform interface, on emulated dialogs.
#include "dialog_window.h"
#include "sonquet/platform/dialog.h"
#include "sonquet/platform/emulated/utf16.h"

namespace sonquet::platform {

using emulated::DialogControl;
using emulated::DialogWindow;
using emulated::LookUpDialog;

// An unknown dialog or item id yields 0, the same value a control returns for a message it
// ignores.
intptr_t SendItemMessage(WindowHandle dialog, int32_t itemId, uint32_t message, uintptr_t wordParam,
                         intptr_t longParam) {
  DialogWindow* window = LookUpDialog(dialog);
  DialogControl* control = window != nullptr ? window->FindControl(itemId) : nullptr;
  return control != nullptr ? control->HandleMessage(message, wordParam, longParam) : 0;
}

// False only when the dialog or the item is unknown; otherwise the control's text is replaced by
// what NulTerminatedView gives for text.
bool SetItemText(WindowHandle dialog, int32_t itemId, const char16_t* text) {
  DialogWindow* window = LookUpDialog(dialog);
  DialogControl* control = window != nullptr ? window->FindControl(itemId) : nullptr;
  if (control == nullptr) return false;
  control->text = emulated::NulTerminatedView(text);
  return true;
}

// 0 for an unknown handle, which cannot be told apart from stored user data of 0.
intptr_t GetWindowUserData(WindowHandle window) {
  DialogWindow* dialog = LookUpDialog(window);
  return dialog != nullptr ? dialog->userData : 0;
}

intptr_t SetWindowUserData(WindowHandle window, intptr_t value) {
  DialogWindow* dialog = LookUpDialog(window);
  if (dialog == nullptr) return 0;
  const intptr_t previous = dialog->userData;
  dialog->userData = value;
  return previous;
}

// Only records the flag and the result. Nothing here closes the window or unregisters its handle.
bool EndModalDialog(WindowHandle dialog, intptr_t result) {
  DialogWindow* window = LookUpDialog(dialog);
  if (window == nullptr) return false;
  window->ended = true;
  window->result = result;
  return true;
}

bool GetWindowRectangle(WindowHandle window, WindowRect* rect) {
  DialogWindow* dialog = LookUpDialog(window);
  if (dialog == nullptr || rect == nullptr) return false;
  *rect = dialog->rect;
  return true;
}

// Only the horizontal pixels per inch is answered; the window is ignored and every other
// capability reads 0.
int32_t GetWindowDeviceCaps(WindowHandle /*window*/, int32_t capability) {
  return capability == kDeviceCapsPixelsPerInchX ? emulated::kScreenPixelsPerInch : 0;
}

int32_t GetSystemMetric(int32_t metric) {
  if (metric == kSystemMetricScreenWidth) return emulated::kScreenWidthPixels;
  if (metric == kSystemMetricScreenHeight) return emulated::kScreenHeightPixels;
  return 0;
}

// With kWindowPositionNoSize the current size is kept and only the origin moves; other flags are
// ignored. For example, {0,0,100,50} moved to (10,20) becomes {10,20,110,70}.
bool SetWindowPosition(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t flags) {
  DialogWindow* dialog = LookUpDialog(window);
  if (dialog == nullptr) return false;
  WindowRect& r = dialog->rect;
  if (flags & kWindowPositionNoSize) {
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
  r = {x, y, x + width, y + height};
  return true;
}

}  // namespace sonquet::platform
