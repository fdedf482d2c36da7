#include "bits.h"
#include "double_double.h"
#include "exp_log_kernels.h"
#include "sonquet/math/math.h"

namespace sonquet::math {
namespace internal {
namespace {

constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
// |s| <= (sqrt2 - 1) / (sqrt2 + 1) = 0.1716, so s^2 <= 0.0295 and the
// atanh series truncated after s^45 errs by less than 2^-110 relative.
constexpr int kSeriesTerms = 23;

// ln m = 2 atanh(s) with s = (m - 1) / (m + 1), for m in [sqrt(1/2), sqrt(2)].
DoubleDouble LogOfMantissa(double m) {
  const DoubleDouble s = Divide({m - 1.0, 0.0}, TwoSum(m, 1.0));  // m - 1 exact
  const DoubleDouble sSquared = Multiply(s, s);
  DoubleDouble sum{0.0, 0.0};
  for (int n = kSeriesTerms - 1; n >= 0; --n) {
    const DoubleDouble coefficient = Divide({1.0, 0.0}, {2.0 * n + 1.0, 0.0});
    sum = Add(Multiply(sum, sSquared), coefficient);
  }
  return Multiply(Multiply(s, sum), 2.0);
}

}  // namespace

DoubleDouble LogOfPositive(double x) {
  int exponent = 0;
  if ((BitsOf(x) & kExponentMask) == 0) {  // subnormal: make it normal
    x *= PowerOfTwo(54);
    exponent = -54;
  }
  const uint64_t bits = BitsOf(x);
  exponent += static_cast<int>(bits >> kFractionBits) - kExponentBias;
  double m = FromBits((bits & kFractionMask) | (uint64_t{kExponentBias} << kFractionBits));
  if (m > kSqrt2) {  // keep ln m small and of either sign
    m *= 0.5;
    exponent += 1;
  }
  const double e = exponent;
  DoubleDouble exponentPart = TwoSum(e * kLn2Part1, e * kLn2Part2);  // both exact
  exponentPart = Add(exponentPart, e * kLn2Part3);
  return Add(exponentPart, LogOfMantissa(m));
}

}  // namespace internal

double Log(double x) {
  using namespace internal;
  if (IsNaN(x)) return x + x;
  if (x < 0.0) return QuietNaN();
  if (x == 0.0) return -Infinity();
  if (!IsFinite(x)) return x;
  return LogOfPositive(x).hi;
}

}  // namespace sonquet::math
