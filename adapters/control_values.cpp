#include <cmath>
#include <cstddef>

#include "sonquet/adapters/effect_settings.h"
#include "sonquet/settings/settings_table.h"

namespace sonquet::adapters {
namespace {

using settings::DefaultStored;
using settings::Setting;

int32_t WholeInRange(float value, int32_t low, int32_t high, int32_t fallback) {
  if (std::isnan(value)) return fallback;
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

int32_t FrequencyFromControl(float value) {
  return WholeInRange(value, kMinFrequencyHz, kMaxFrequencyHz,
                      DefaultStored(Setting::kFrequency));
}

int32_t GainFromControl(float value) {
  return WholeInRange(value, kMinGainDb, kMaxGainDb, DefaultStored(Setting::kGain));
}

int32_t TypeFromControl(float value) {
  return WholeInRange(value, kMinType, kMaxType, DefaultStored(Setting::kType));
}

double QFromControl(float value) {
  if (std::isnan(value)) return settings::QFromStored(DefaultStored(Setting::kQ));
  double q = value;
  if (q < kMinQ) q = kMinQ;
  if (q > kMaxQ) q = kMaxQ;
  return settings::QFromStored(settings::StoredFromQ(q));
}

}  // namespace sonquet::adapters
