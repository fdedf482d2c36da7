/*
 * Maps a module's command-line name to one line saying what it does and which options it takes, by
 * a linear search of a fixed table; an unknown name gives an empty string.
 */
#include "module_usage.h"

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

}  // namespace

std::string DescribeModuleUse(std::string_view commandLineName) {
  for (const ModuleUse& use : kModuleUses) {
    if (use.name == commandLineName) {
      return std::string(use.what) + " (uses " + std::string(use.options) + ")";
    }
  }
  return {};
}

}  // namespace sonquet::host
