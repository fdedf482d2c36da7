// Shows one of sonquet.dll's configuration dialogs for a moment, run as a
// player runs it, so that scripts/dialog-pictures.sh can photograph it.
//
//   dialog_picture.exe boost|filter [TYPE] [HOLD_MS]
//
// Once the dialog has drawn it prints "shown LEFT TOP RIGHT BOTTOM" (the
// dialog's window in screen pixels) and HOLD_MS later closes it with the
// cancel command. TYPE (not -1) picks that entry of the Variable Filters list
// first, as a user's choice would. Exit status 0 when the dialog ran and was
// cancelled.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "sonquet/plugin/dsp_module.h"
#include "sonquet/plugin/entry_point.h"

namespace {

using sonquet::plugin::DSPModule;

constexpr UINT kLookIntervalMs = 250;  // painting comes before timers, so one look is enough
constexpr UINT kDefaultHoldMs = 3000;
constexpr int kNoType = -1;

struct PictureState {
  HWND dialog = nullptr;
  int type = kNoType;
  UINT holdMs = kDefaultHoldMs;
  UINT_PTR timer = 0;
  bool shown = false;
};

PictureState gState;

LRESULT CALLBACK FindDialog(int code, WPARAM wordParam, LPARAM longParam) {
  if (code == HCBT_CREATEWND && gState.dialog == nullptr) {
    const auto window = reinterpret_cast<HWND>(wordParam);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(longParam);
    // Only the dialog itself: its controls are created as its children.
    if (std::wcscmp(className, L"#32770") == 0 && create->lpcs->hwndParent == nullptr) {
      gState.dialog = window;
    }
  }
  return CallNextHookEx(nullptr, code, wordParam, longParam);
}

// What a user's pick in the list sends: the new selection, then the
// selection-change notification to the dialog procedure.
void PickType(HWND dialog, int type) {
  HWND list = FindWindowExW(dialog, nullptr, L"ComboBox", nullptr);
  if (list == nullptr) return;
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(type), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (gState.dialog == nullptr || !IsWindowVisible(gState.dialog)) return;
  KillTimer(nullptr, gState.timer);
  if (gState.shown) {
    PostMessageW(gState.dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (gState.type != kNoType) PickType(gState.dialog, gState.type);
  RedrawWindow(gState.dialog, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GdiFlush();
  RECT rect;
  GetWindowRect(gState.dialog, &rect);
  std::printf("shown %ld %ld %ld %ld\n", rect.left, rect.top, rect.right, rect.bottom);
  std::fflush(stdout);
  gState.shown = true;
  gState.timer = SetTimer(nullptr, 0, gState.holdMs, OnTimer);
}

// sonquet.dll beside this program, so no other copy on the search path is found.
std::wstring LibraryBesideProgram() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return L"sonquet.dll";
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"sonquet.dll";
}

int Fail(const char* what) {
  std::fprintf(stderr, "dialog_picture: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool boost = argc >= 2 && std::wcscmp(argv[1], L"boost") == 0;
  const bool filter = argc >= 2 && std::wcscmp(argv[1], L"filter") == 0;
  if (!boost && !filter) {
    std::fprintf(stderr, "usage: dialog_picture boost|filter [TYPE] [HOLD_MS]\n");
    return 2;
  }
  if (argc >= 3) gState.type = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
  if (argc >= 4) gState.holdMs = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 10));

  HMODULE library = LoadLibraryW(LibraryBesideProgram().c_str());
  if (library == nullptr) return Fail("cannot load sonquet.dll");
  const auto getModule = reinterpret_cast<decltype(&OrvennaGetDSPModule)>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "OrvennaGetDSPModule")));
  if (getModule == nullptr) return Fail("no OrvennaGetDSPModule export");
  DSPModule* module = getModule(0, boost ? sonquet::plugin::kBassBoostModuleIndex
                                         : sonquet::plugin::kVariableFiltersModuleIndex);
  if (module == nullptr) return Fail("no such module");

  // Variable Filters' init loads only q and type: as sonquet-host does, Bass
  // Boost's runs first, so its dialog opens on the stored frequency and gain
  // rather than the load-time zeros.
  const auto handle = reinterpret_cast<sonquet::platform::ModuleHandle>(library);
  if (filter) {
    DSPModule* boostModule = getModule(0, sonquet::plugin::kBassBoostModuleIndex);
    if (boostModule == nullptr) return Fail("no Bass Boost module");
    boostModule->moduleInstance = handle;
    boostModule->init();
  }
  module->moduleInstance = handle;
  module->init();
  // No quit: nothing is stored, so every picture shows the defaults.

  HRSRC found = FindResourceExW(library, RT_DIALOG, MAKEINTRESOURCEW(module->dialogResourceId),
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  HGLOBAL loaded = found != nullptr ? LoadResource(library, found) : nullptr;
  const auto* dialogTemplate =
      loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
  if (dialogTemplate == nullptr) return Fail("no dialog template");

  HHOOK hook = SetWindowsHookExW(WH_CBT, FindDialog, nullptr, GetCurrentThreadId());
  gState.timer = SetTimer(nullptr, 0, kLookIntervalMs, OnTimer);
  const auto procedure =
      reinterpret_cast<DLGPROC>(reinterpret_cast<void (*)()>(module->dialogProc));
  const INT_PTR result = DialogBoxIndirectParamW(library, dialogTemplate, nullptr, procedure, 0);
  KillTimer(nullptr, gState.timer);
  UnhookWindowsHookEx(hook);
  FreeLibrary(library);
  if (result != IDCANCEL) return Fail("the dialog did not run to its cancel");
  return gState.shown ? 0 : Fail("the dialog was never shown");
}
