#pragma once
// What a user does to the dialogs' controls, as the messages the controls
// themselves would send, and what the test reads back from them.
#include <windows.h>

#include <cstdint>
#include <string>

namespace sonquet::hosttest {

// Sets the slider, then tells the dialog it was scrolled with `code`, as the
// slider does while the user drags it.
void MoveSlider(HWND dialog, int id, int32_t position, WORD code);
int32_t SliderPosition(HWND dialog, int id);
int32_t SliderMinimum(HWND dialog, int id);
int32_t SliderMaximum(HWND dialog, int id);

// Selects an entry of the drop-down list and reports the selection change,
// as the list does when the user picks an entry.
void PickListEntry(HWND dialog, int id, int32_t index);
int32_t ListSelection(HWND dialog, int id);  // CB_ERR for none
int32_t ListCount(HWND dialog, int id);
std::wstring ListEntry(HWND dialog, int id, int32_t index);

std::wstring ItemText(HWND dialog, int id);
// The library's UTF-16 text as Windows spells it.
inline std::wstring Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
std::wstring WindowCaption(HWND window);

// The command the Cancel button or Esc sends.
void SendCancel(HWND dialog);

}  // namespace sonquet::hosttest
