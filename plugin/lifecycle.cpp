#include "callbacks.h"
#include "sonquet/platform/resources.h"
#include "sonquet/plugin/library_state.h"

namespace sonquet::plugin {

// A host runs the dialog itself, right after init; the slider's class must
// exist by then.
int32_t BassBoostInit() {
  platform::RegisterDialogControls();
  LibrarySettings().Load(settings::SettingsGroup::kBassBoost, LibraryParams());
  return 1;
}

int32_t VariableFiltersInit() {
  platform::RegisterDialogControls();
  LibrarySettings().Load(settings::SettingsGroup::kVariableFilters, LibraryParams());
  return 1;
}

int32_t Quit() { return LibrarySettings().Save(LibraryParams()); }

int32_t PassCount(int32_t passes) { return passes; }

}  // namespace sonquet::plugin
