#pragma once
// Opaque handles of the platform layer. Each backend decides what a handle
// points at; the rest of the library only stores and passes them on.

namespace sonquet::platform {

struct WindowObject;
struct ModuleObject;
struct RegistryKeyObject;

using WindowHandle = WindowObject*;      // a top-level or dialog window
using ModuleHandle = ModuleObject*;      // a loaded library instance
using RegistryKey = RegistryKeyObject*;  // an open registry key or a root

}  // namespace sonquet::platform
