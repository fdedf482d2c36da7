#include "sonquet/settings/settings_table.h"

#include <bit>

namespace sonquet::settings {

namespace {

constexpr float kQStoredScale = std::bit_cast<float>(0x3C23D70Au);  // float nearest 0.01
constexpr double kInt32Limit = 2147483648.0;                         // 2^31

// Nearest integer (halves away from zero), clamped to the 32-bit range.
int32_t RoundToInt32(double v) {
  if (v != v) return 0;  // NaN
  if (v >= kInt32Limit) return INT32_MAX;
  if (v <= -kInt32Limit) return INT32_MIN;
  const auto whole = static_cast<int64_t>(v);  // |v| < 2^31: exact fraction below
  const double fraction = v - static_cast<double>(whole);
  int64_t rounded = whole;
  if (fraction >= 0.5) ++rounded;
  if (fraction <= -0.5) --rounded;
  if (rounded > INT32_MAX) return INT32_MAX;
  if (rounded < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

// frequency, gain or type, const or not.
template <class Params>
auto& IntegerField(Params& params, Setting setting) {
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
  const float product = static_cast<float>(stored) * kQStoredScale;
  return static_cast<double>(product);
}

int32_t StoredFromQ(double q) { return RoundToInt32(q * 100.0); }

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
