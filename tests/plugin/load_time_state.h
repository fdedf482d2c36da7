#pragma once
// The callbacks work on the library's single instances: tests start from the
// values those hold when the library is loaded.
#include "sonquet/plugin/library_state.h"

namespace sonquet::plugin {

inline void ResetToLoadTimeState() {
  settings::SharedParams& params = LibraryParams();
  params.frequency = 0;
  params.gain = 0;
  params.q = 1.0;
  params.type = 0;
  LibraryBiquadState() = dsp::BiquadState{};
  LibrarySettings() = settings::PersistentSettings{};
}

}  // namespace sonquet::plugin
