#pragma once
#include <cstdint>

// The number formats of the per-sample path: samples are carried as
// sample x 256 in 32 bits, coefficients as Q24, products and sums in 64 bits.

namespace sonquet::dsp {

inline constexpr int kSampleShift = 8;        // int16 sample -> sample x 256
inline constexpr int kCoefficientShift = 24;  // Q24

// The largest input a float chain hands the engine at 24-bit scale, +24 dBFS:
// with every word below 2^31 in magnitude, no sum comes near 2^63.
inline constexpr int32_t kHeadroomLimit = int32_t{1} << 27;

// sample / 2^23, a float chain's level. Exact within 24 bits, which a float's
// significand holds; beyond them, in the headroom, rounded to nearest (halves
// to even) here, in integers, since a conversion would follow whatever
// rounding mode the caller left.
constexpr float FloatFromPcm24(int32_t sample) {
  constexpr int64_t kExact = int64_t{1} << 24;
  int64_t value = sample;
  if (value > kExact || value < -kExact) {
    const int64_t magnitude = value < 0 ? -value : value;
    int shift = 1;
    while ((magnitude >> shift) >= kExact) ++shift;
    const int64_t unit = int64_t{1} << shift;
    const int64_t rest = magnitude & (unit - 1);
    int64_t kept = magnitude >> shift;
    kept += static_cast<int64_t>(rest > unit / 2 || (rest == unit / 2 && (kept & 1) != 0));
    value = (value < 0 ? -kept : kept) << shift;
  }
  return static_cast<float>(value) / 8388608.0f;
}

// v x 2^24 truncated toward zero. Beyond the 32-bit range the word clamps to
// its nearer end and NaN gives 0, so every double has a defined word.
int32_t ToQ24(double v);

}  // namespace sonquet::dsp
