#pragma once
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/settings/persistent_settings.h"
#include "sonquet/settings/shared_params.h"

// The library's single instances, which the callbacks hand to the engine and
// the settings. They live as long as the library is loaded.

namespace sonquet::plugin {

settings::SharedParams& LibraryParams();
dsp::BiquadState& LibraryBiquadState();
settings::PersistentSettings& LibrarySettings();

}  // namespace sonquet::plugin
