#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/filter_type.h"
#include "sonquet/settings/settings_table.h"

// The effect parameters an engine instance runs at, in user units. Every
// way in accepts the ranges of the settings table (settings_table.h), those
// of the configuration dialogs.

namespace sonquet::adapters {

enum class Effect { kBassBoost, kVariableFilters };

// Each effect by the names people read and type, in the player library's
// module order, with the settings it uses in the order they are listed.
struct EffectInfo {
  Effect effect;
  const char* name;  // "Bass Boost"
  const char* slug;  // "bass-boost": the host's module name
  std::array<settings::Setting, settings::kSettings.size()> uses;
  std::size_t useCount;
};
inline constexpr std::array<EffectInfo, 2> kEffects = {{
    {Effect::kBassBoost,
     "Bass Boost",
     "bass-boost",
     {settings::Setting::kFrequency, settings::Setting::kGain},
     2},
    {Effect::kVariableFilters,
     "Variable Filters",
     "variable-filters",
     {settings::Setting::kType, settings::Setting::kFrequency, settings::Setting::kGain,
      settings::Setting::kQ},
     4},
}};

constexpr const EffectInfo& InfoOf(Effect effect) {
  return kEffects[static_cast<std::size_t>(effect)];
}

// The table's type range is the engine's.
static_assert(settings::LowestWhole(settings::Setting::kType) ==
                  static_cast<int32_t>(dsp::FilterType::kGlobalPreamp) &&
              settings::HighestWhole(settings::Setting::kType) ==
                  static_cast<int32_t>(dsp::FilterType::kPeaking));

struct EffectSettings {
  int32_t frequencyHz;
  int32_t gainDb;
  int32_t type;  // dsp::FilterType; Variable Filters only
  double q;      // Variable Filters only; in hundredths, as the store keeps it
};

// The store's defaults (settings_table.h): what a user who never saved runs.
EffectSettings DefaultSettings();

// Where every plug-in starts: the table's plug-in defaults, flat at unity
// gain, the same in every format.
EffectSettings PluginDefaults();

// Control values arrive as floats from any host: NaN gives the port's
// default (PluginDefaults), anything else rounds to nearest and clamps to
// the range. Defined for every float.
int32_t FrequencyFromControl(float value);
int32_t GainFromControl(float value);
int32_t TypeFromControl(float value);
// Also read as the decimal the float shows (0.705 for 0.704999983f),
// rounded to hundredths and loaded as the store loads it, so a Q gives
// the design that `sonquet-host process --q` gives.
double QFromControl(float value);

}  // namespace sonquet::adapters
