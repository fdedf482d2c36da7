/*
 * Plays the user's part on the dialogs' sliders and drop-down lists by sending the same messages
 * the controls would. It reads their state back through the controls' own query messages. Each
 * setter first changes the control and then sends the notification the dialog procedure expects,
 * because setting a control by message does not notify its parent.
 */
#include "dialog_controls.h"

// Message numbers only: the host links no common-controls library.
#include <commctrl.h>

namespace sonquet::hosttest {

// TBM_SETPOS redraws the slider without notifying anyone. The WM_HSCROLL then carries the scroll
// code in the low word and the slider's handle in lParam. Only the thumb codes carry the position
// in the high word; every other code gets 0 there.
void MoveSlider(HWND dialog, int id, int32_t position, WORD code) {
  SendDlgItemMessageW(dialog, id, TBM_SETPOS, TRUE, position);
  const WORD reported =
      code == SB_THUMBTRACK || code == SB_THUMBPOSITION ? static_cast<WORD>(position) : WORD{0};
  SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(code, reported),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int32_t SliderPosition(HWND dialog, int id) {
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, id, TBM_GETPOS, 0, 0));
}

int32_t SliderMinimum(HWND dialog, int id) {
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, id, TBM_GETRANGEMIN, 0, 0));
}

int32_t SliderMaximum(HWND dialog, int id) {
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, id, TBM_GETRANGEMAX, 0, 0));
}

// CB_SETCURSEL does not notify the dialog, so the CBN_SELCHANGE is sent explicitly with the list's
// id and handle.
void PickListEntry(HWND dialog, int id, int32_t index) {
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int32_t ListSelection(HWND dialog, int id) {
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

int32_t ListCount(HWND dialog, int id) {
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
}

// The length is asked for first and the buffer gets one extra character for the terminator before
// being trimmed. An invalid index yields CB_ERR and returns "(none)".
std::wstring ListEntry(HWND dialog, int id, int32_t index) {
  const LRESULT length =
      SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return L"(none)";
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Text longer than 127 characters comes back cut short.
std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[128] = {};
  GetDlgItemTextW(dialog, id, text, 128);
  return text;
}

std::wstring WindowCaption(HWND window) {
  wchar_t text[128] = {};
  GetWindowTextW(window, text, 128);
  return text;
}

void SendCancel(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }

}  // namespace sonquet::hosttest
