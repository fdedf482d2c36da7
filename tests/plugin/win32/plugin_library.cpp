/*
 * Loads the plug-in, resolves its one export and fetches both descriptors by index; a host then
 * calls Attach to store its handles in them, and InitBoth to run both inits, in that order.
 */
#include "plugin_library.h"

namespace sonquet::hosttest {

std::wstring WindowsPath(const std::wstring& path) {
  // A path starting with '/' is taken as a Unix path and put on Z:, e.g. /tmp/sonquet.dll becomes
  // Z:\tmp\sonquet.dll; anything else, empty included, passes through unchanged.
  if (path.empty() || path[0] != L'/') return path;
  std::wstring windows = L"Z:" + path;
  for (wchar_t& c : windows) {
    if (c == L'/') c = L'\\';
  }
  return windows;
}

PluginLibrary::PluginLibrary(Checks& checks, const std::wstring& path) {
  library_ = LoadLibraryW(WindowsPath(path).c_str());
  // Each early return leaves the later pointers null, so ok() reports the failure.
  if (!checks.That(library_ != nullptr, "LoadLibraryW of the plug-in")) return;
  // FARPROC to the entry point's own type, through the generic function type.
  entryPoint_ = reinterpret_cast<GetModuleFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(library_, "OrvennaGetDSPModule")));
  if (!checks.That(entryPoint_ != nullptr, "GetProcAddress of OrvennaGetDSPModule")) return;
  boost_ = entryPoint_(0, plugin::kBassBoostModuleIndex);
  filters_ = entryPoint_(0, plugin::kVariableFiltersModuleIndex);
  checks.That(boost_ != nullptr, "descriptor 0");
  checks.That(filters_ != nullptr, "descriptor 1");
}

PluginLibrary::~PluginLibrary() {
  if (library_ != nullptr) FreeLibrary(library_);
}

void PluginLibrary::Attach(HWND hostWindow) {
  // Writes through both descriptors, so it needs ok() to be true.
  for (plugin::DSPModule* module : {boost_, filters_}) {
    module->hostWindow = reinterpret_cast<platform::WindowHandle>(hostWindow);
    module->moduleInstance = reinterpret_cast<platform::ModuleHandle>(library_);
  }
}

bool PluginLibrary::InitBoth(Checks& checks) {
  // Both inits run even if the first fails, and each must return 1.
  const bool boostLoaded = checks.Equal(boost_->init(), 1, "Bass Boost init");
  const bool filtersLoaded = checks.Equal(filters_->init(), 1, "Variable Filters init");
  return boostLoaded && filtersLoaded;
}

}  // namespace sonquet::hosttest
