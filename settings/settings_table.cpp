/*
 * Converts between the four settings' stored integers and the values in SharedParams. Frequency,
 * gain and type pass through unchanged. Q goes through hundredths: it is loaded in single
 * precision and saved rounded. IntegerField picks the atomic field for a setting, so reading and
 * applying share one switch.
 */
#include "sonquet/settings/settings_table.h"

#include <bit>

#include "sonquet/math/math.h"

namespace sonquet::settings {

namespace {

constexpr float kQStoredScale = std::bit_cast<float>(0x3C23D70Au);  // float nearest 0.01

// frequency, gain or type, const or not.
template <class Params>
auto& IntegerField(Params& params, Setting setting) {
  // Any setting other than frequency or gain gets type, so callers must handle kQ before reaching
  // this.
  switch (setting) {
    case Setting::kFrequency:
      return params.frequency;
    case Setting::kGain:
      return params.gain;
    default:
      return params.type;
  }
}

}  // namespace

double QFromStored(int32_t stored) {
  // The multiply is done in float and only then widened: stored 70 gives 0.69999998..., never the
  // double 0.7.
  const float product = static_cast<float>(stored) * kQStoredScale;
  return static_cast<double>(product);
}

int32_t StoredFromQ(double q) { return math::RoundToInt32(q * 100.0); }

double CurrentValue(const SharedParams& params, Setting setting) {
  if (setting == Setting::kQ) return params.q.load(std::memory_order_relaxed);
  return IntegerField(params, setting).load(std::memory_order_relaxed);
}

double ValueFromStored(Setting setting, int32_t stored) {
  return setting == Setting::kQ ? QFromStored(stored) : static_cast<double>(stored);
}

int32_t StoredFromValue(Setting setting, double value) {
  // The integer settings' values are exact integers.
  return setting == Setting::kQ ? StoredFromQ(value) : static_cast<int32_t>(value);
}

void ApplyStored(SharedParams& params, Setting setting, int32_t stored) {
  if (setting == Setting::kQ) {
    params.q.store(QFromStored(stored), std::memory_order_relaxed);
  } else {
    IntegerField(params, setting).store(stored, std::memory_order_relaxed);
  }
}

}  // namespace sonquet::settings
