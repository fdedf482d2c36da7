#pragma once
#include <cstdint>

#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/filter_type.h"
#include "sonquet/settings/setting_ranges.h"

// The effect parameters an engine instance runs at, in user units, and the
// ranges a plug-in offers: those of the configuration dialogs (and of the
// host's options), so every way in accepts the same values.

namespace sonquet::adapters {

enum class Effect { kBassBoost, kVariableFilters };

inline constexpr int32_t kMinFrequencyHz = settings::kMinFrequencyHz;
inline constexpr int32_t kMaxFrequencyHz = settings::kMaxFrequencyHz;
inline constexpr int32_t kMinGainDb = settings::kMinGainDb;
inline constexpr int32_t kMaxGainDb = settings::kMaxGainDb;
inline constexpr int32_t kMinType = static_cast<int32_t>(dsp::FilterType::kGlobalPreamp);
inline constexpr int32_t kMaxType = static_cast<int32_t>(dsp::FilterType::kPeaking);
// The lowest Q offered: the store keeps Q in hundredths, loaded as
// float(n) * 0.01f, and 10 hundredths load as 0.099999994, below
// dsp::kMinQ, which designs the fallback Q 1. 11 is the lowest that loads
// at or above it.
inline constexpr double kMinQ = 0.11;
inline constexpr double kMaxQ = 100.0;

struct EffectSettings {
  int32_t frequencyHz;
  int32_t gainDb;
  int32_t type;  // dsp::FilterType; Variable Filters only
  double q;      // Variable Filters only; in hundredths, as the store keeps it
};

// The store's defaults (settings_table.h): what a user who never saved runs.
EffectSettings DefaultSettings();

// Control values arrive as floats from any host: NaN gives the default,
// anything else rounds to nearest and clamps to the range. Defined for
// every float.
int32_t FrequencyFromControl(float value);
int32_t GainFromControl(float value);
int32_t TypeFromControl(float value);
// Also rounded to hundredths and loaded as the store loads it, so a Q gives
// the design that `sonquet-host process --q` gives.
double QFromControl(float value);

}  // namespace sonquet::adapters
