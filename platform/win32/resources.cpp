// Dialog templates among a DLL's resources, the modal dialogs built from
// them, and the common controls those dialogs use.
#include "sonquet/platform/resources.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "win32_types.h"  // windows.h, which commctrl.h needs first

#include <commctrl.h>

namespace sonquet::platform {

// The dialog manager calls the procedure directly.
static_assert(std::is_same_v<DialogProcedure, intptr_t(CALLBACK*)(WindowHandle, uint32_t, uintptr_t,
                                                                  intptr_t)>,
              "a dialog procedure must use the platform's callback convention");
static_assert(sizeof(uintptr_t) == sizeof(WPARAM) && sizeof(intptr_t) == sizeof(LPARAM) &&
                  sizeof(intptr_t) == sizeof(INT_PTR) && sizeof(uint32_t) == sizeof(UINT),
              "a dialog procedure's parameters are DLGPROC's");

std::span<const uint8_t> FindDialogResource(ModuleHandle module, int32_t id) {
  HMODULE library = win32::ToModule(module);
  if (library == nullptr) return {};
  HRSRC found = FindResourceExW(library, MAKEINTRESOURCEW(kResourceTypeDialog),
                                MAKEINTRESOURCEW(id), static_cast<WORD>(kLanguageEnglishUs));
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(library, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {};
  return {static_cast<const uint8_t*>(bytes), SizeofResource(library, found)};
}

intptr_t RunModalDialog(ModuleHandle module, std::span<const uint8_t> dialogTemplate,
                        WindowHandle owner, DialogProcedure procedure, intptr_t initParam) {
  if (dialogTemplate.empty() || procedure == nullptr) return -1;
  // The dialog manager wants the template on a 4-byte boundary; resources
  // are, bytes from elsewhere may not be.
  std::vector<DWORD> aligned;
  const void* bytes = dialogTemplate.data();
  if (reinterpret_cast<uintptr_t>(bytes) % alignof(DWORD) != 0) {
    aligned.resize((dialogTemplate.size() + sizeof(DWORD) - 1) / sizeof(DWORD));
    std::memcpy(aligned.data(), dialogTemplate.data(), dialogTemplate.size());
    bytes = aligned.data();
  }
  // Same convention and parameter sizes (checked above); only the handle
  // types are spelt differently.
  const auto windowsProcedure =
      reinterpret_cast<DLGPROC>(reinterpret_cast<void (*)()>(procedure));
  return DialogBoxIndirectParamW(win32::ToModule(module), static_cast<const DLGTEMPLATE*>(bytes),
                                 win32::ToWindow(owner), windowsProcedure, initParam);
}

void RegisterDialogControls() {
  const INITCOMMONCONTROLSEX classes = {sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
}

}  // namespace sonquet::platform
