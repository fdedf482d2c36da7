#pragma once
#include <cstdint>

// The values the dialogs' sliders span, in user units; every other way in
// (plug-in controls, the host's options) clamps to the same.

namespace sonquet::settings {

inline constexpr int32_t kMinFrequencyHz = 20;
inline constexpr int32_t kMaxFrequencyHz = 21932;  // the slider's last position
inline constexpr int32_t kMinGainDb = -50;
inline constexpr int32_t kMaxGainDb = 50;

}  // namespace sonquet::settings
