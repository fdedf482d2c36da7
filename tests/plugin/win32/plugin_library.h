#pragma once
// sonquet.dll loaded as a player loads it: LoadLibraryW, the one export
// through GetProcAddress, and the two descriptors with the host's handles
// stored in them.
#include <windows.h>

#include <string>

#include "checks.h"
#include "sonquet/plugin/dsp_module.h"

namespace sonquet::hosttest {

using GetModuleFunction = plugin::DSPModule* (*)(int32_t reserved, int32_t index);

class PluginLibrary {
 public:
  // Failures are reported to `checks`; then ok() is false.
  PluginLibrary(Checks& checks, const std::wstring& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  bool ok() const { return boost_ != nullptr && filters_ != nullptr; }
  HMODULE handle() const { return library_; }
  GetModuleFunction entryPoint() const { return entryPoint_; }
  plugin::DSPModule& boost() const { return *boost_; }
  plugin::DSPModule& filters() const { return *filters_; }
  // The Variable Filters descriptor's privateData: the q a host may write.
  double& q() const { return *static_cast<double*>(filters_->privateData); }

  // Stores the host's window and the library handle in both descriptors.
  void Attach(HWND hostWindow);
  // init of both effects: Bass Boost loads frequency and gain, Variable
  // Filters q and type.
  bool InitBoth(Checks& checks);

 private:
  HMODULE library_ = nullptr;
  GetModuleFunction entryPoint_ = nullptr;
  plugin::DSPModule* boost_ = nullptr;
  plugin::DSPModule* filters_ = nullptr;
};

// The library path as Windows names it: a Unix path is on drive Z:.
std::wstring WindowsPath(const std::wstring& path);

}  // namespace sonquet::hosttest
