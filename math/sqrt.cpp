#include <bit>
#include <cstdint>
#include <limits>

#include "sonquet/math/math.h"
#include "sonquet/math/soft_sqrt.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace sonquet::math {

namespace detail {

double SoftSqrt(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  constexpr uint64_t kHidden = uint64_t{1} << 52;
  if ((bits & ~(uint64_t{1} << 63)) == 0) return x;  // +-0
  if (bits >> 63) return std::numeric_limits<double>::quiet_NaN();
  int exponent = static_cast<int>(bits >> 52);
  if (exponent == 0x7ff) return x;  // +inf, NaN
  uint64_t mantissa = bits & (kHidden - 1);
  // x = mantissa * 2^power, mantissa in [2^52, 2^53).
  int power;
  if (exponent == 0) {
    power = -1074;
    while (mantissa < kHidden) {
      mantissa <<= 1;
      --power;
    }
  } else {
    mantissa |= kHidden;
    power = exponent - 1075;
  }
  if (power % 2 != 0) {
    mantissa <<= 1;
    --power;
  }
  // Digit by digit: root = floor(sqrt(mantissa * 2^54)), in [2^53, 2^54), so
  // 53 bits, a rounding bit, and the remainder as sticky bit.
  uint64_t root = 0;
  uint64_t remainder = 0;
  for (int i = 0; i < 54; ++i) {
    const uint64_t pair = i < 27 ? (mantissa >> (52 - 2 * i)) & 3 : 0;
    remainder = (remainder << 2) | pair;
    const uint64_t trial = (root << 2) | 1;
    root <<= 1;
    if (remainder >= trial) {
      remainder -= trial;
      root |= 1;
    }
  }
  uint64_t result = root >> 1;
  if ((root & 1) != 0 && (remainder != 0 || (result & 1) != 0)) ++result;
  // result * 2^(power/2 - 26); the hidden bit adds one to the exponent field,
  // and so does a carry out of the rounding.
  const int biased = power / 2 - 26 + 1074;
  return std::bit_cast<double>((static_cast<uint64_t>(biased) << 52) + result);
}

}  // namespace detail

// The instruction wherever there is one, and integers elsewhere: a C
// runtime's sqrt (called when the compiler does not inline it) is not
// always correctly rounded.
double Sqrt(double x) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128d v = _mm_set_sd(x);
  return _mm_cvtsd_f64(_mm_sqrt_sd(v, v));
#elif defined(__aarch64__)
  double y;
  __asm__("fsqrt %d0, %d1" : "=w"(y) : "w"(x));
  return y;
#elif defined(__arm__) && defined(__ARM_FP) && (__ARM_FP & 8) && !defined(__SOFTFP__)
  double y;
  __asm__("vsqrt.f64 %P0, %P1" : "=w"(y) : "w"(x));
  return y;
#else
  return detail::SoftSqrt(x);
#endif
}

}  // namespace sonquet::math
