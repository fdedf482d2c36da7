#include <cmath>
#include <cstddef>

#include "sonquet/adapters/effect_settings.h"
#include "sonquet/settings/settings_table.h"

namespace sonquet::adapters {
namespace {

using settings::DefaultStored;
using settings::HighestWhole;
using settings::LowestWhole;
using settings::Setting;

// The setting's default for NaN, else `value` rounded into its range.
int32_t WholeInRange(float value, Setting setting) {
  if (std::isnan(value)) return DefaultStored(setting);
  const int32_t low = LowestWhole(setting);
  const int32_t high = HighestWhole(setting);
  // Compared as doubles before the conversion, which is defined only in range.
  const double rounded = std::nearbyint(static_cast<double>(value));
  if (rounded <= low) return low;
  if (rounded >= high) return high;
  return static_cast<int32_t>(rounded);
}

}  // namespace

EffectSettings DefaultSettings() {
  return {DefaultStored(Setting::kFrequency), DefaultStored(Setting::kGain),
          DefaultStored(Setting::kType), settings::QFromStored(DefaultStored(Setting::kQ))};
}

int32_t FrequencyFromControl(float value) { return WholeInRange(value, Setting::kFrequency); }

int32_t GainFromControl(float value) { return WholeInRange(value, Setting::kGain); }

int32_t TypeFromControl(float value) { return WholeInRange(value, Setting::kType); }

double QFromControl(float value) {
  if (std::isnan(value)) return settings::QFromStored(DefaultStored(Setting::kQ));
  const settings::SettingInfo& range = settings::Info(Setting::kQ);
  double q = value;
  if (q < range.lowest) q = range.lowest;
  if (q > range.highest) q = range.highest;
  return settings::QFromStored(settings::StoredFromQ(q));
}

}  // namespace sonquet::adapters
