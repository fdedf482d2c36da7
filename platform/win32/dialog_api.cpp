// The dialog operations of the platform interface, on real windows.
#include "sonquet/platform/dialog.h"
#include "win32_types.h"

namespace sonquet::platform {

using win32::ToWindow;
using win32::Wide;

intptr_t SendItemMessage(WindowHandle dialog, int32_t itemId, uint32_t message, uintptr_t wordParam,
                         intptr_t longParam) {
  return SendDlgItemMessageW(ToWindow(dialog), itemId, message, wordParam, longParam);
}

bool SetItemText(WindowHandle dialog, int32_t itemId, const char16_t* text) {
  return SetDlgItemTextW(ToWindow(dialog), itemId, Wide(text)) != FALSE;
}

intptr_t GetWindowUserData(WindowHandle window) {
  return GetWindowLongPtrW(ToWindow(window), GWLP_USERDATA);
}

intptr_t SetWindowUserData(WindowHandle window, intptr_t value) {
  return SetWindowLongPtrW(ToWindow(window), GWLP_USERDATA, value);
}

bool EndModalDialog(WindowHandle dialog, intptr_t result) {
  return EndDialog(ToWindow(dialog), result) != FALSE;
}

bool GetWindowRectangle(WindowHandle window, WindowRect* rect) {
  RECT r;
  if (rect == nullptr || GetWindowRect(ToWindow(window), &r) == FALSE) return false;
  *rect = {r.left, r.top, r.right, r.bottom};
  return true;
}

int32_t GetWindowDeviceCaps(WindowHandle window, int32_t capability) {
  HDC context = GetDC(ToWindow(window));
  if (context == nullptr) return 0;
  const int32_t value = GetDeviceCaps(context, capability);
  ReleaseDC(ToWindow(window), context);
  return value;
}

int32_t GetSystemMetric(int32_t metric) { return GetSystemMetrics(metric); }

bool SetWindowPosition(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t flags) {
  return SetWindowPos(ToWindow(window), nullptr, x, y, width, height, flags) != FALSE;
}

}  // namespace sonquet::platform
