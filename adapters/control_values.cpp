#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

#include "default_floating_point.h"
#include "sonquet/adapters/effect_settings.h"
#include "sonquet/adapters/pcm16.h"
#include "sonquet/settings/settings_table.h"

namespace sonquet::adapters {
namespace {

using settings::HighestWhole;
using settings::LowestWhole;
using settings::Setting;

// The port's default for NaN, else `value` rounded to nearest (halves to
// even, in any rounding mode) into its range.
int32_t WholeInRange(float value, Setting setting) {
  if (std::isnan(value)) return static_cast<int32_t>(settings::Info(setting).pluginDefault);
  const int32_t low = LowestWhole(setting);
  const int32_t high = HighestWhole(setting);
  // Compared before the conversion, which is defined only in range.
  const double held = value;
  if (held <= low) return low;
  if (held >= high) return high;
  return std::clamp(NearestWhole(held), low, high);
}

// The number a user typed for `value`: the shortest decimal that reads back
// as this float, read as a double. 0.705 arrives as 0.704999983f, whose
// hundredths would round down where those of 0.705 round up, as the host's
// --q 0.705 does. Allocates nothing.
double DecimalOf(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double decimal = value;
  std::from_chars(text, written.ptr, decimal);
  return decimal;
}

}  // namespace

EffectSettings DefaultSettings() {
  using settings::DefaultStored;
  return {DefaultStored(Setting::kFrequency), DefaultStored(Setting::kGain),
          DefaultStored(Setting::kType), settings::QFromStored(DefaultStored(Setting::kQ))};
}

EffectSettings PluginDefaults() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  return {FrequencyFromControl(nan), GainFromControl(nan), TypeFromControl(nan), QFromControl(nan)};
}

int32_t FrequencyFromControl(float value) { return WholeInRange(value, Setting::kFrequency); }

int32_t GainFromControl(float value) { return WholeInRange(value, Setting::kGain); }

int32_t TypeFromControl(float value) { return WholeInRange(value, Setting::kType); }

double QFromControl(float value) {
  const DefaultFloatingPoint scope;  // reading the decimal and q x 100 round
  const settings::SettingInfo& range = settings::Info(Setting::kQ);
  double q = std::isnan(value) ? range.pluginDefault : DecimalOf(value);
  if (q < range.lowest) q = range.lowest;
  if (q > range.highest) q = range.highest;
  return settings::QFromStored(settings::StoredFromQ(q));
}

}  // namespace sonquet::adapters
