#include "callbacks.h"
#include "sonquet/plugin/library_state.h"

namespace sonquet::plugin {

int32_t BassBoostInit() {
  LibrarySettings().Load(settings::SettingsGroup::kBassBoost, LibraryParams());
  return 1;
}

int32_t VariableFiltersInit() {
  LibrarySettings().Load(settings::SettingsGroup::kVariableFilters, LibraryParams());
  return 1;
}

int32_t Quit() { return LibrarySettings().Save(LibraryParams()); }

int32_t PassCount(int32_t passes) { return passes; }

}  // namespace sonquet::plugin
