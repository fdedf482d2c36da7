#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sonquet/plugin/dsp_module.h"

// The loaded effect library. The host reaches the modules only through the
// library's one export, as the media player does.

namespace sonquet::host {

// libsonquet.so in the folder the running executable lives in: the build
// puts the host and the library side by side.
std::filesystem::path DefaultPluginPath();

struct ModuleEntry {
  int32_t index = 0;
  std::string description;  // UTF-8
  std::string name;         // the command-line name: "bass-boost"
};

class PluginLibrary {
 public:
  explicit PluginLibrary(const std::filesystem::path& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // The descriptor at `index`, or null past the last module.
  plugin::DSPModule* Module(int32_t index) const;
  // Every module, in index order, until the export returns null.
  std::vector<ModuleEntry> Modules() const;
  // A module by its index ("0") or command-line name ("bass-boost");
  // a UsageError naming `option` when there is none.
  ModuleEntry Resolve(const std::string& nameOrIndex, const std::string& option) const;

  // Stores the host's window and this library's handle in the descriptor,
  // which the module needs before any other call.
  void Attach(plugin::DSPModule& module) const;

 private:
  std::filesystem::path path_;
  void* handle_ = nullptr;
  using GetModuleFunction = plugin::DSPModule* (*)(int32_t reserved, int32_t index);
  GetModuleFunction getModule_ = nullptr;
};

// Runs `module`'s init so that all four parameters come from the store. Each
// init loads only its own group (Bass Boost frequency and gain, Variable
// Filters q and type); for Variable Filters the Bass Boost init runs first.
void InitModule(const PluginLibrary& library, plugin::DSPModule& module, int32_t moduleIndex);

}  // namespace sonquet::host
