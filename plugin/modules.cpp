#include "modules.h"

#include "callbacks.h"
#include "sonquet/plugin/library_state.h"
#include "sonquet/ui/dialog_layouts.h"

namespace sonquet::plugin {

namespace {

// The library's single instances. Constant-initialised: loading the library
// runs no code.
constinit settings::SharedParams gParams;
constinit dsp::BiquadState gBiquadState;
constinit settings::PersistentSettings gSettings;

using ui::kBoostDialogResourceId;
using ui::kFilterDialogResourceId;

// Writable only because the host stores its two handles in them.
constinit DSPModule gBassBoostModule = {
    kInterfaceVersion,
    u"Bass Boost",
    nullptr,
    nullptr,
    nullptr,
    BassBoostAbout,
    BassBoostInit,
    Quit,
    PassCount,
    BassBoostProcessCallback,
    nullptr,
    kBoostDialogResourceId,
    BoostDialogCallback,
};

constinit DSPModule gVariableFiltersModule = {
    kInterfaceVersion,
    u"Variable Filters",
    nullptr,
    nullptr,
    nullptr,
    VariableFiltersAbout,
    VariableFiltersInit,
    Quit,
    PassCount,
    VariableFiltersProcessCallback,
    &gParams.q,  // the host may write a new q here; the next process call designs with it
    kFilterDialogResourceId,
    FilterDialogCallback,
};

}  // namespace

settings::SharedParams& LibraryParams() { return gParams; }
dsp::BiquadState& LibraryBiquadState() { return gBiquadState; }
settings::PersistentSettings& LibrarySettings() { return gSettings; }

DSPModule* ModuleAt(int32_t index) {
  switch (index) {
    case kBassBoostModuleIndex:
      return &gBassBoostModule;
    case kVariableFiltersModuleIndex:
      return &gVariableFiltersModule;
    default:
      return nullptr;
  }
}

}  // namespace sonquet::plugin
