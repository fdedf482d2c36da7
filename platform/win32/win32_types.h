#pragma once
// Conversions between the platform layer's types and Windows' own: the
// handles are the same pointers, and strings are UTF-16 on both sides.
#include <windows.h>

#include "sonquet/platform/handles.h"

namespace sonquet::platform::win32 {

inline HWND ToWindow(WindowHandle window) { return reinterpret_cast<HWND>(window); }
inline WindowHandle FromWindow(HWND window) { return reinterpret_cast<WindowHandle>(window); }
inline HKEY ToKey(RegistryKey key) { return reinterpret_cast<HKEY>(key); }
inline RegistryKey FromKey(HKEY key) { return reinterpret_cast<RegistryKey>(key); }
inline HMODULE ToModule(ModuleHandle module) { return reinterpret_cast<HMODULE>(module); }

inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

static_assert(sizeof(wchar_t) == sizeof(char16_t));

}  // namespace sonquet::platform::win32
