#include "cli/module_usage.h"

namespace sonquet::host {
namespace {

struct ModuleUse {
  std::string_view name;
  std::string_view what;
  std::string_view options;
};

constexpr ModuleUse kModuleUses[] = {
    {"bass-boost", "low shelf, boosts or cuts below the frequency", "--frequency, --gain"},
    {"variable-filters",
     "biquad with eight responses (lowpass, highpass, bandpass, notch, shelves, peaking, "
     "level)",
     "--type, --frequency, --gain, --q"},
};

const ModuleUse* UseOf(std::string_view commandLineName) {
  for (const ModuleUse& use : kModuleUses) {
    if (use.name == commandLineName) return &use;
  }
  return nullptr;
}

}  // namespace

std::string DescribeModuleUse(std::string_view commandLineName) {
  const ModuleUse* use = UseOf(commandLineName);
  if (use == nullptr) return {};
  return std::string(use->what) + " (uses " + std::string(use->options) + ")";
}

bool ModuleUsesOption(std::string_view commandLineName, std::string_view option) {
  const ModuleUse* use = UseOf(commandLineName);
  if (use == nullptr) return true;
  // Whole names only: "--q" is not in "--quiet".
  std::string_view rest = use->options;
  while (!rest.empty()) {
    const size_t comma = rest.find(", ");
    if (rest.substr(0, comma) == option) return true;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
  }
  return false;
}

std::string ModuleOptions(std::string_view commandLineName) {
  const ModuleUse* use = UseOf(commandLineName);
  return use == nullptr ? std::string() : std::string(use->options);
}

}  // namespace sonquet::host
