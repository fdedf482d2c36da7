/*
 * Runs the plug-in's modal windows on the calling thread and acts on them from inside their own
 * modal loops. For a dialog, a WH_CBT hook records the first window of the dialog class created. A
 * thread timer, polling every 10 ms, waits until the modal loop has shown that window, runs the
 * actions, then arms a 2-second timer that ends a dialog still open with kDialogLeftOpen. For a
 * message box, a second hook reads the box when it is activated and posts OK to it. The file-scope
 * pointers hold one run's state, so runs must not overlap.
 */
#include "modal_driver.h"

#include <cwchar>

#include "dialog_controls.h"

namespace sonquet::hosttest {

namespace {

constexpr UINT kPollMilliseconds = 10;
// Long enough for what the actions posted to arrive.
constexpr UINT kLeftOpenMilliseconds = 2000;
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr int kMessageBoxTextId = 0xFFFF;

// One modal window at a time, on this thread.
HWND gDialog = nullptr;
const DialogActions* gActions = nullptr;
UINT_PTR gTimer = 0;
MessageBoxSeen* gMessageBox = nullptr;

bool IsDialogWindow(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) != 0 && std::wcscmp(name, kDialogClass) == 0;
}

LRESULT CALLBACK WatchForDialog(int code, WPARAM wordParam, LPARAM longParam) {
  const auto window = reinterpret_cast<HWND>(wordParam);
  // Only the first dialog-class window is kept; any created later in the same run is ignored.
  if (code == HCBT_CREATEWND && gDialog == nullptr && IsDialogWindow(window)) gDialog = window;
  return CallNextHookEx(nullptr, code, wordParam, longParam);
}

// A dialog the actions did not close would hold the run.
void CALLBACK EndDialogLeftOpen(HWND, UINT, UINT_PTR timer, DWORD) {
  // Thread timers repeat, so each callback kills its own timer to fire only once.
  KillTimer(nullptr, timer);
  gTimer = 0;
  EndDialog(gDialog, kDialogLeftOpen);
}

void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  gTimer = 0;
  // The modal loop shows the dialog once it is idle: act on it only then.
  if (gDialog == nullptr || !IsWindowVisible(gDialog)) {
    gTimer = SetTimer(nullptr, 0, kPollMilliseconds, ActOnDialog);
    return;
  }
  (*gActions)(gDialog);
  // If the actions closed the dialog, RunModuleDialog kills this timer before it can fire.
  gTimer = SetTimer(nullptr, 0, kLeftOpenMilliseconds, EndDialogLeftOpen);
}

LRESULT CALLBACK WatchForMessageBox(int code, WPARAM wordParam, LPARAM longParam) {
  const auto window = reinterpret_cast<HWND>(wordParam);
  // Message boxes also use the dialog class; only the first activation in a run is read.
  if (code == HCBT_ACTIVATE && !gMessageBox->found && IsDialogWindow(window)) {
    gMessageBox->found = true;
    gMessageBox->caption = WindowCaption(window);
    gMessageBox->text = ItemText(window, kMessageBoxTextId);
    gMessageBox->owner = GetWindow(window, GW_OWNER);
    // Posted: the box is still being activated.
    PostMessageW(window, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(nullptr, code, wordParam, longParam);
}

}  // namespace

std::span<const uint8_t> FindDialogTemplate(HMODULE library, int32_t resourceId) {
  // Only the US English resource is looked up; the span points into the loaded image and stays
  // valid while the library stays loaded.
  HRSRC found = FindResourceExW(library, RT_DIALOG, MAKEINTRESOURCEW(resourceId),
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(library, found);
  const auto* bytes =
      static_cast<const uint8_t*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  if (bytes == nullptr) return {};
  return {bytes, SizeofResource(library, found)};
}

intptr_t RunModuleDialog(HMODULE library, const plugin::DSPModule& module, HWND owner,
                         const DialogActions& actions) {
  const std::span<const uint8_t> dialogTemplate =
      FindDialogTemplate(library, module.dialogResourceId);
  if (dialogTemplate.empty()) return -1;

  gDialog = nullptr;
  gActions = &actions;
  // Hook and timer are set up before DialogBoxIndirectParamW, which does not return until the
  // dialog ends; its modal loop is what dispatches the timer.
  HHOOK hook = SetWindowsHookExW(WH_CBT, WatchForDialog, nullptr, GetCurrentThreadId());
  gTimer = SetTimer(nullptr, 0, kPollMilliseconds, ActOnDialog);
  // The descriptor's procedure is a DLGPROC in all but the spelling of its
  // handle types.
  const auto procedure = reinterpret_cast<DLGPROC>(reinterpret_cast<void (*)()>(module.dialogProc));
  const intptr_t result = DialogBoxIndirectParamW(
      library, reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()), owner, procedure, 0);
  // A timer still pending, such as the left-open one, is killed so it cannot fire into a later run
  // that reuses these globals.
  if (gTimer != 0) KillTimer(nullptr, gTimer);
  gTimer = 0;
  UnhookWindowsHookEx(hook);
  gActions = nullptr;
  gDialog = nullptr;
  return result;
}

int32_t RunMessageBox(const std::function<int32_t()>& show, MessageBoxSeen& seen) {
  seen = {};
  gMessageBox = &seen;
  HHOOK hook = SetWindowsHookExW(WH_CBT, WatchForMessageBox, nullptr, GetCurrentThreadId());
  const int32_t result = show();
  UnhookWindowsHookEx(hook);
  gMessageBox = nullptr;
  return result;
}

}  // namespace sonquet::hosttest
