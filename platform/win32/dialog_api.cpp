// The dialog operations of the platform interface, on real windows.
#include "sonquet/platform/dialog.h"

#include <string_view>

#include "sonquet/platform/dialog_template.h"
#include "win32_types.h"  // windows.h, which commctrl.h needs first

#include <commctrl.h>

namespace sonquet::platform {

// The interface's numbers are Windows' own, passed through unchanged.
static_assert(kMessageInitDialog == WM_INITDIALOG && kMessageCommand == WM_COMMAND &&
              kMessageHorizontalScroll == WM_HSCROLL);
// Each assert ties an interface constant to the Windows header's value, so passing constants
// straight through to the calls below fails to compile if any pair diverges.
static_assert(kSliderGetPosition == TBM_GETPOS && kSliderSetPosition == TBM_SETPOS &&
              kSliderSetRangeMin == TBM_SETRANGEMIN && kSliderSetRangeMax == TBM_SETRANGEMAX);
static_assert(kListAddEntry == CB_ADDSTRING && kListGetSelection == CB_GETCURSEL &&
              kListSetSelection == CB_SETCURSEL && kListError == CB_ERR &&
              kListSelectionChanged == CBN_SELCHANGE);
static_assert(kCommandOk == IDOK && kCommandCancel == IDCANCEL);
// The packing helpers must match MAKEWPARAM: id 0x1234 in the low half, notification 0x5678 in the
// high half.
static_assert(CommandWord(0x1234, 0x5678) == MAKEWPARAM(0x1234, 0x5678) &&
              CommandId(MAKEWPARAM(0x1234, 0x5678)) == 0x1234 &&
              CommandNotification(MAKEWPARAM(0x1234, 0x5678)) == 0x5678);
static_assert(kDeviceCapsPixelsPerInchX == LOGPIXELSX && kSystemMetricScreenWidth == SM_CXSCREEN &&
              kSystemMetricScreenHeight == SM_CYSCREEN && kWindowPositionNoSize == SWP_NOSIZE &&
              kWindowPositionNoZOrder == SWP_NOZORDER);
static_assert(kStylePopup == WS_POPUP && kStyleChild == WS_CHILD && kStyleVisible == WS_VISIBLE &&
              kStyleCaption == WS_CAPTION && kStyleVerticalScroll == WS_VSCROLL &&
              kStyleSystemMenu == WS_SYSMENU && kStyleGroup == WS_GROUP &&
              kStyleTabStop == WS_TABSTOP);
static_assert(kDialogStyleModalFrame == DS_MODALFRAME && kDialogStyleSetFont == DS_SETFONT);
static_assert(kSliderStyleHorizontal == TBS_HORZ && kSliderStyleNoTicks == TBS_NOTICKS &&
              kSliderStyleTicksOnTop == TBS_TOP && kLabelStyleLeftAligned == SS_LEFT &&
              kListStyleDropDownList == CBS_DROPDOWNLIST);

namespace {

// Compares code unit by code unit, and is case-sensitive, so kSliderClass must spell
// TRACKBAR_CLASSW exactly. It is constexpr so that the static_assert can run it.
constexpr bool SameClassName(std::wstring_view windows, std::u16string_view ours) {
  if (windows.size() != ours.size()) return false;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (static_cast<char16_t>(windows[i]) != ours[i]) return false;
  }
  return true;
}
static_assert(SameClassName(TRACKBAR_CLASSW, kSliderClass));

}  // namespace

using win32::ToWindow;
using win32::Wide;

intptr_t SendItemMessage(WindowHandle dialog, int32_t itemId, uint32_t message, uintptr_t wordParam,
                         intptr_t longParam) {
  // Message numbers and parameters pass through unchanged, because they equal Windows' own
  // numbers.
  return SendDlgItemMessageW(ToWindow(dialog), itemId, message, wordParam, longParam);
}

bool SetItemText(WindowHandle dialog, int32_t itemId, const char16_t* text) {
  return SetDlgItemTextW(ToWindow(dialog), itemId, Wide(text)) != FALSE;
}

intptr_t GetWindowUserData(WindowHandle window) {
  // GWLP_USERDATA is the per-window slot the interface calls the user-data word. A dialog
  // procedure can keep its state there between messages.
  return GetWindowLongPtrW(ToWindow(window), GWLP_USERDATA);
}

intptr_t SetWindowUserData(WindowHandle window, intptr_t value) {
  // SetWindowLongPtrW returns the previous value, which the interface hands back. A return of 0
  // means either an old value of 0 or a failure.
  return SetWindowLongPtrW(ToWindow(window), GWLP_USERDATA, value);
}

bool EndModalDialog(WindowHandle dialog, intptr_t result) {
  // EndDialog only marks the dialog to end. The modal call returns result once control is back in
  // the dialog manager's loop.
  return EndDialog(ToWindow(dialog), result) != FALSE;
}

bool GetWindowRectangle(WindowHandle window, WindowRect* rect) {
  RECT r;
  // A null rect is refused before Windows is called. On failure *rect is left as it was.
  if (rect == nullptr || GetWindowRect(ToWindow(window), &r) == FALSE) return false;
  *rect = {r.left, r.top, r.right, r.bottom};
  return true;
}

int32_t GetWindowDeviceCaps(WindowHandle window, int32_t capability) {
  // The device context is borrowed for a single read and must be released on the same window. If
  // no context can be had, every capability reads 0.
  HDC context = GetDC(ToWindow(window));
  if (context == nullptr) return 0;
  const int32_t value = GetDeviceCaps(context, capability);
  ReleaseDC(ToWindow(window), context);
  return value;
}

int32_t GetSystemMetric(int32_t metric) { return GetSystemMetrics(metric); }

bool SetWindowPosition(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t flags) {
  // No insert-after window is given, so callers pass kWindowPositionNoZOrder to keep the stacking
  // order. With kWindowPositionNoSize, width and height are ignored.
  return SetWindowPos(ToWindow(window), nullptr, x, y, width, height, flags) != FALSE;
}

}  // namespace sonquet::platform
