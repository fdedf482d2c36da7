#pragma once
// Runs the plug-in's modal windows on this thread and acts on them from
// inside their own modal loops, as a user's input arrives: a CBT hook finds
// the window, a timer re-armed until it is up runs the actions.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "sonquet/plugin/dsp_module.h"

namespace sonquet::hosttest {

// What a dialog run returns when the actions left the dialog open and the
// driver had to end it.
inline constexpr intptr_t kDialogLeftOpen = -2;

// The actions on an open dialog; expected to close it.
using DialogActions = std::function<void(HWND dialog)>;

// A dialog template among the library's resources (RT_DIALOG, language
// 1033), where the loaded image holds it; empty when there is none.
std::span<const uint8_t> FindDialogTemplate(HMODULE library, int32_t resourceId);

// Runs the module's dialog as a host does: DialogBoxIndirectParamW on the
// template among the library's resources, the descriptor's dialogProc as the
// dialog procedure. Returns the modal result.
intptr_t RunModuleDialog(HMODULE library, const plugin::DSPModule& module, HWND owner,
                         const DialogActions& actions);

// A message box as the driver found it when it was activated.
struct MessageBoxSeen {
  bool found = false;
  std::wstring caption;
  std::wstring text;
  HWND owner = nullptr;
};

// Calls `show`, which is to open a message box; reads the box once it is
// activated and presses its OK button. Returns what `show` returned.
int32_t RunMessageBox(const std::function<int32_t()>& show, MessageBoxSeen& seen);

}  // namespace sonquet::hosttest
