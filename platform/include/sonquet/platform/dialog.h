#pragma once
#include <cstdint>

#include "sonquet/platform/abi.h"
#include "sonquet/platform/handles.h"

// The dialog manager as the dialog procedures see it: messages to controls
// by id, control text, the window's user-data word, ending the modal loop,
// and the few window metrics one command needs. Every call is made on the
// thread running the modal dialog.

namespace sonquet::platform {

// A dialog procedure: window, message, word and long parameter. Returns 0
// to leave the message to the dialog manager's default handling. The dialog
// manager calls it directly, so it has the platform's callback convention.
using DialogProcedure = intptr_t(SONQUET_PLATFORM_CALLBACK*)(WindowHandle dialog, uint32_t message,
                                                             uintptr_t wordParam,
                                                             intptr_t longParam);

// Messages a dialog procedure receives.
inline constexpr uint32_t kMessageInitDialog = 0x0110;
inline constexpr uint32_t kMessageCommand = 0x0111;        // word: id | notification << 16
inline constexpr uint32_t kMessageHorizontalScroll = 0x0114;  // word: code | position << 16

// kMessageCommand's word: the control's id in the low 16 bits, the
// notification in the high 16.
constexpr uintptr_t CommandWord(uint32_t id, uint32_t notification) {
  return (notification & 0xFFFF) << 16 | (id & 0xFFFF);
}
constexpr uint32_t CommandId(uintptr_t word) { return static_cast<uint32_t>(word & 0xFFFF); }
constexpr uint32_t CommandNotification(uintptr_t word) {
  return static_cast<uint32_t>((word >> 16) & 0xFFFF);
}
// kMessageHorizontalScroll's word, packed the same way.
constexpr uintptr_t ScrollWord(uint32_t code, uint32_t position) {
  return CommandWord(code, position);
}

// Command identifiers and notifications.
inline constexpr uint32_t kCommandOk = 1;
inline constexpr uint32_t kCommandCancel = 2;  // also what closing the window sends
inline constexpr uint32_t kListSelectionChanged = 1;

// Slider ("msctls_trackbar32") messages.
inline constexpr uint32_t kSliderGetPosition = 0x0400;
inline constexpr uint32_t kSliderSetPosition = 0x0405;  // word: redraw; long: position
inline constexpr uint32_t kSliderSetRangeMin = 0x0407;  // word: redraw; long: minimum
inline constexpr uint32_t kSliderSetRangeMax = 0x0408;  // word: redraw; long: maximum

// Drop-down list messages.
inline constexpr uint32_t kListAddEntry = 0x0143;      // long: const char16_t* text
inline constexpr uint32_t kListGetSelection = 0x0147;  // returns index or kListError
inline constexpr uint32_t kListSetSelection = 0x014E;  // word: index; outside the list: none
inline constexpr intptr_t kListError = -1;

// Scroll codes of kMessageHorizontalScroll.
inline constexpr uint32_t kScrollLineLeft = 0;
inline constexpr uint32_t kScrollLineRight = 1;
inline constexpr uint32_t kScrollPageLeft = 2;
inline constexpr uint32_t kScrollPageRight = 3;
inline constexpr uint32_t kScrollThumbPosition = 4;
inline constexpr uint32_t kScrollThumbTrack = 5;
inline constexpr uint32_t kScrollLeftEnd = 6;
inline constexpr uint32_t kScrollRightEnd = 7;
inline constexpr uint32_t kScrollEnd = 8;

// Device capabilities, system metrics and window-placement flags.
inline constexpr int32_t kDeviceCapsPixelsPerInchX = 88;
inline constexpr int32_t kSystemMetricScreenWidth = 0;   // pixels
inline constexpr int32_t kSystemMetricScreenHeight = 1;  // pixels
inline constexpr uint32_t kWindowPositionNoSize = 0x0001;
inline constexpr uint32_t kWindowPositionNoZOrder = 0x0004;

struct WindowRect {
  int32_t left, top, right, bottom;  // pixels, screen coordinates
};

// Sends a message to the control `itemId` of `dialog` and returns its result
// (0 when there is no such control).
intptr_t SendItemMessage(WindowHandle dialog, int32_t itemId, uint32_t message, uintptr_t wordParam,
                         intptr_t longParam);

// Sets the text of control `itemId`. False when there is no such control.
bool SetItemText(WindowHandle dialog, int32_t itemId, const char16_t* text);

// The window's user-data word (0 in a new window). Set returns the old one.
intptr_t GetWindowUserData(WindowHandle window);
intptr_t SetWindowUserData(WindowHandle window, intptr_t value);

// Ends the modal loop running `dialog`; the modal call returns `result`.
bool EndModalDialog(WindowHandle dialog, intptr_t result);

bool GetWindowRectangle(WindowHandle window, WindowRect* rect);
// A capability of the window's display device, e.g. kDeviceCapsPixelsPerInchX.
int32_t GetWindowDeviceCaps(WindowHandle window, int32_t capability);
int32_t GetSystemMetric(int32_t metric);
bool SetWindowPosition(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t flags);

}  // namespace sonquet::platform
