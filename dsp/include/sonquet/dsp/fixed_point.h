#pragma once
#include <concepts>
#include <cstdint>

// The number formats of the per-sample path: samples are carried as
// sample x 256 in 32 bits, coefficients as Q24, products and sums in 64 bits.

namespace sonquet::dsp {

inline constexpr int kSampleShift = 8;        // int16 sample -> sample x 256
inline constexpr int kCoefficientShift = 24;  // Q24

// v x 2^24 truncated toward zero. Beyond the 32-bit range the word clamps to
// its nearer end and NaN gives 0, so every double has a defined word.
int32_t ToQ24(double v);

// y (sample x 256) to the written sample: floor(y / 256) clamped to int16.
// Two forms of one result, for the per-sample path: 64-bit targets turn any
// clamp into selects, and a rail taken from the sign needs the fewest; on
// 32-bit ARM the test branches over the clamp when the sample fits, which is
// nearly always.
// y is a 32-bit value; the per-sample path hands it over in a machine word.
template <std::integral Y>
constexpr int16_t SaturatePcm16(Y y) {
  const auto sample = static_cast<int32_t>(y >> kSampleShift);  // arithmetic: floor
  if constexpr (sizeof(void*) >= sizeof(int64_t)) {
    const int32_t rail = (sample >> 31) ^ INT16_MAX;  // -32768 or 32767
    const bool fits = static_cast<uint32_t>(sample) + 0x8000u <= 0xFFFFu;
    return static_cast<int16_t>(fits ? sample : rail);
  } else {
    if (sample != static_cast<int16_t>(sample)) return sample < 0 ? INT16_MIN : INT16_MAX;
    return static_cast<int16_t>(sample);
  }
}

}  // namespace sonquet::dsp
