#include "exact_power.h"

#include <bit>
#include <cstdint>

#include "bits.h"
#include "double_double.h"

namespace sonquet::math::internal {
namespace {

constexpr int kMinNormalExponent = -1022;
constexpr int kMaxExponent = 1023;
constexpr int kSubnormalLsbExponent = -1074;

// x = odd * 2^exponent with odd an odd integer.
struct OddDecomposition {
  uint64_t odd;
  int exponent;
};

OddDecomposition Decompose(double x) {
  const uint64_t bits = BitsOf(x);
  const int biasedExponent = static_cast<int>(bits >> kFractionBits);
  uint64_t odd = bits & kFractionMask;
  int exponent = 1 - kExponentBias - kFractionBits;
  if (biasedExponent != 0) {
    odd |= uint64_t{1} << kFractionBits;
    exponent = biasedExponent - kExponentBias - kFractionBits;
  }
  const int trailingZeros = std::countr_zero(odd);
  return {odd >> trailingZeros, exponent + trailingZeros};
}

// value * 2^exponent rounded once, for value < 2^63 and |exponent| <= 2^20.
double RoundScaled(uint64_t value, int exponent) {
  const int bitLength = std::bit_width(value);
  if (exponent + bitLength - 1 > kMaxExponent) return Infinity();
  if (exponent + bitLength - 1 >= kMinNormalExponent) {
    // One rounding to 53 bits, then an exact scaling.
    return ScaleByPowerOfTwo(static_cast<double>(static_cast<int64_t>(value)), exponent);
  }
  // Subnormal: round to a multiple of 2^-1074 in integers, ties to even.
  const int shift = kSubnormalLsbExponent - exponent;
  if (shift <= 0) {  // already a multiple of 2^-1074
    return ScaleByPowerOfTwo(static_cast<double>(static_cast<int64_t>(value)), exponent);
  }
  if (shift > bitLength) return 0.0;  // below half the smallest subnormal
  uint64_t quotient = value >> shift;  // shift <= bitLength < 64
  const uint64_t remainder = value - (quotient << shift);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
  return static_cast<double>(static_cast<int64_t>(quotient)) * FromBits(1);
}

}  // namespace

std::optional<double> ExactPower(double x, double y) {
  const OddDecomposition base = Decompose(x);

  if (base.odd == 1 && Abs(y) < 0x1p12) {
    // 2^(exponent * y): exact when the product is an integer.
    const DoubleDouble product = TwoProd(static_cast<double>(base.exponent), y);
    if (product.lo != 0.0 || RoundToInteger(product.hi) != product.hi) return std::nullopt;
    return RoundScaled(1, static_cast<int>(product.hi));  // |product| < 2^23
  }

  if (!(y >= 2.0 && y <= 64.0) || RoundToInteger(y) != y) return std::nullopt;
  const int n = static_cast<int>(y);
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  uint64_t power = 1;
  for (int i = 0; i < n; ++i) {
    if (power > (kLimit - 1) / base.odd) return std::nullopt;
    power *= base.odd;
  }
  return RoundScaled(power, base.exponent * n);  // |exponent * n| <= 1074 * 64
}

}  // namespace sonquet::math::internal
