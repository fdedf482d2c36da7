#include "plugin/plugin_library.h"

#include <dlfcn.h>

#include <cctype>
#include <string_view>

#include "base/host_error.h"
#include "base/number_text.h"
#include "base/suggestion.h"
#include "base/utf16_to_utf8.h"

namespace sonquet::host {
namespace {

constexpr const char* kExportName = "OrvennaGetDSPModule";
constexpr const char* kLibraryFileName = "libsonquet.so";
// The export answers null past the last module; this only bounds a library
// that never does.
constexpr int32_t kMostModules = 64;

// "Variable Filters" -> "variable-filters".
std::string CommandLineName(std::string_view description) {
  std::string name;
  for (const char c : description) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else if (!name.empty() && name.back() != '-') {
      name.push_back('-');
    }
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  return name;
}

// The host has no window of its own: the terminal stands in for the
// player's, and the emulated message box and dialog manager draw there
// whatever their owner.
platform::WindowHandle HostWindow() { return nullptr; }

}  // namespace

std::filesystem::path DefaultPluginPath() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return kLibraryFileName;
  return executable.parent_path() / kLibraryFileName;
}

PluginLibrary::PluginLibrary(const std::filesystem::path& path) : path_(path) {
  // A name without a slash would make dlopen search the library path
  // instead of opening the file the user named.
  const std::filesystem::path file = path.has_parent_path() ? path : "./" / path;
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    throw RuntimeFailure(path.string() + ": cannot load the effect library: " + ::dlerror());
  }
  getModule_ = reinterpret_cast<GetModuleFunction>(::dlsym(handle_, kExportName));
  if (getModule_ == nullptr) {
    ::dlclose(handle_);
    throw RuntimeFailure(path.string() + ": not an effect library: no " + kExportName);
  }
}

PluginLibrary::~PluginLibrary() { ::dlclose(handle_); }

plugin::DSPModule* PluginLibrary::Module(int32_t index) const { return getModule_(0, index); }

std::vector<ModuleEntry> PluginLibrary::Modules() const {
  std::vector<ModuleEntry> modules;
  for (int32_t index = 0; index < kMostModules; ++index) {
    const plugin::DSPModule* module = Module(index);
    if (module == nullptr) break;
    std::string description = Utf16ToUtf8(module->description);
    std::string name = CommandLineName(description);
    modules.push_back({index, std::move(description), std::move(name)});
  }
  return modules;
}

ModuleEntry PluginLibrary::Resolve(const std::string& nameOrIndex,
                                   const std::string& option) const {
  const std::vector<ModuleEntry> modules = Modules();
  const WholeNumber number = ReadWholeNumber(nameOrIndex);
  const bool isNumber = number.kind == WholeNumber::Kind::kWhole;
  const int64_t index = number.value;
  std::string known;
  std::vector<std::string> names;
  for (const ModuleEntry& module : modules) {
    if ((isNumber && module.index == index) || (!isNumber && SameName(nameOrIndex, module.name))) {
      return module;
    }
    known += (known.empty() ? "" : ", ") + module.name + " (" + std::to_string(module.index) + ")";
    names.push_back(module.name);
  }
  throw UsageError(option + ": unknown module '" + nameOrIndex + "'; the library has " + known +
                   DidYouMean(nameOrIndex, names));
}

void PluginLibrary::Attach(plugin::DSPModule& module) const {
  module.hostWindow = HostWindow();
  module.moduleInstance = static_cast<platform::ModuleHandle>(handle_);
}

// Without the Bass Boost init, Variable Filters would run (and its dialog
// open, and quit save) at the load-time 0 Hz and 0 dB.
void InitModule(const PluginLibrary& library, plugin::DSPModule& module, int32_t moduleIndex) {
  if (moduleIndex != plugin::kBassBoostModuleIndex) {
    if (plugin::DSPModule* boost = library.Module(plugin::kBassBoostModuleIndex)) {
      library.Attach(*boost);
      boost->init();
    }
  }
  module.init();
}

}  // namespace sonquet::host
