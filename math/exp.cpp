#include "bits.h"
#include "double_double.h"
#include "exp_log_kernels.h"
#include "inverse_factorials.h"
#include "sonquet/math/math.h"

namespace sonquet::math {
namespace internal {
namespace {

constexpr double kInverseLn2 = 0x1.71547652b82fep+0;
constexpr int kTaylorDegree = 24;  // |r| <= ln2/2: truncation below 2^-110
constexpr int kSmallestNormalExponent = -1022;
constexpr int kSubnormalLsbExponent = -1074;

// e^r for |r| <= ln2/2 (plus rounding slack), as a double-double in [0.7, 1.42].
DoubleDouble ExpOfReduced(DoubleDouble r) {
  DoubleDouble sum = kInverseFactorials[kTaylorDegree];
  for (int n = kTaylorDegree - 1; n >= 0; --n) {
    sum = Add(Multiply(sum, r), kInverseFactorials[n]);
  }
  return sum;
}

// Rounds (m.hi + m.lo) * 2^k to the subnormal grid with a single rounding.
// Rounding m.hi alone and then m.lo would round twice, so the part of m lost
// by the first rounding is combined with m.lo and decides one final step.
double ScaleIntoSubnormals(DoubleDouble m, int k) {
  const double rounded = ScaleByPowerOfTwo(m.hi, k);
  const double roundedUnscaled = ScaleByPowerOfTwo(rounded, -k);
  const double residual = (m.hi - roundedUnscaled) + m.lo;  // first part exact
  const double halfStep = ScaleByPowerOfTwo(0.5, kSubnormalLsbExponent - k);
  const double smallestSubnormal = FromBits(1);
  if (residual > halfStep) return rounded + smallestSubnormal;
  if (residual < -halfStep) return rounded - smallestSubnormal;
  return rounded;
}

}  // namespace

double ExpOfDoubleDouble(DoubleDouble y) {
  const double k = RoundToInteger(y.hi * kInverseLn2);
  DoubleDouble r = TwoSum(y.hi, -(k * kLn2Part1));
  r = Add(r, y.lo);
  r = Add(r, -(k * kLn2Part2));
  r = Add(r, -(k * kLn2Part3));
  const DoubleDouble mantissa = ExpOfReduced(r);
  const int exponent = static_cast<int>(k);  // |k| <= 1077
  if (exponent > kSmallestNormalExponent) {
    return ScaleByPowerOfTwo(mantissa.hi, exponent);  // mantissa.hi is rounded
  }
  return ScaleIntoSubnormals(mantissa, exponent);
}

}  // namespace internal

double Exp(double x) {
  using namespace internal;
  if (IsNaN(x)) return x + x;
  if (x > 710.0) return Infinity();  // beyond ln(DBL_MAX) = 709.78...
  if (x < -746.0) return 0.0;        // below ln(DBL_TRUE_MIN / 2) = -745.13...
  return ExpOfDoubleDouble({x, 0.0});
}

}  // namespace sonquet::math
