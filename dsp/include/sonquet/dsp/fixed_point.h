#pragma once
#include <cstdint>

// The number formats of the per-sample path: samples are carried as
// sample x 256 in 32 bits, coefficients as Q24, products and sums in 64 bits.

namespace sonquet::dsp {

inline constexpr int kSampleShift = 8;        // int16 sample -> sample x 256
inline constexpr int kCoefficientShift = 24;  // Q24

// v x 2^24 truncated toward zero. Beyond the 32-bit range the word clamps to
// its nearer end and NaN gives 0, so every double has a defined word.
int32_t ToQ24(double v);

}  // namespace sonquet::dsp
