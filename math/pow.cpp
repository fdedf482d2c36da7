/*
 * Computes x^y. Pow settles NaN, zero, infinite, unit and negative bases and infinite exponents
 * itself, using ClassifyExponent to decide the sign of the result. Any finite positive base goes
 * to PowOfPositive, which first tries ExactPower and otherwise forms y·ln x in double-double from
 * LogOfPositive and passes it to ExpOfDoubleDouble.
 */
#include <cstdint>
#include <optional>

#include "bits.h"
#include "double_double.h"
#include "exact_power.h"
#include "exp_log_kernels.h"
#include "sonquet/math/math.h"

namespace sonquet::math {
namespace {

using namespace internal;

enum class ExponentKind { kNotInteger, kEvenInteger, kOddInteger };

ExponentKind ClassifyExponent(double y) {
  const double magnitude = Abs(y);
  // Every double of magnitude 2^53 or more is an even integer, because doubles that large are at
  // least 2 apart. For example, 2.5 truncates to 2, differs from it, and is kNotInteger.
  if (magnitude >= 0x1p53) return ExponentKind::kEvenInteger;  // inf included
  const auto whole = static_cast<int64_t>(magnitude);  // in range: < 2^53
  if (static_cast<double>(whole) != magnitude) return ExponentKind::kNotInteger;
  return (whole & 1) != 0 ? ExponentKind::kOddInteger : ExponentKind::kEvenInteger;
}

// x^y for finite x > 0, x != 1, finite y != 0.
double PowOfPositive(double x, double y) {
  if (const std::optional<double> exact = ExactPower(x, y)) return *exact;
  const DoubleDouble logX = LogOfPositive(x);
  const double estimate = y * logX.hi;
  // ln of the largest double is about 709.8 and ln of the smallest subnormal about -744.4, so
  // beyond these bounds the result overflows or underflows outright.
  if (estimate > 710.0) return Infinity();
  if (estimate < -746.0) return 0.0;
  // |y| < 746 / |ln x| < 2^63 here, so splitting y cannot overflow.
  DoubleDouble product = TwoProd(y, logX.hi);
  product.lo += y * logX.lo;
  return ExpOfDoubleDouble(FastTwoSum(product.hi, product.lo));
}

}  // namespace

double Pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;  // even when the other one is NaN
  if (IsNaN(x) || IsNaN(y)) return x + y;

  const double magnitude = Abs(x);
  if (!IsFinite(y)) {
    if (magnitude == 1.0) return 1.0;
    return (magnitude < 1.0) == (y > 0.0) ? 0.0 : Infinity();
  }

  const ExponentKind kind = ClassifyExponent(y);
  const bool negate = SignBit(x) && kind == ExponentKind::kOddInteger;
  double result;
  if (magnitude == 0.0 || !IsFinite(magnitude)) {
    // Infinity for x = 0 with y < 0, or for infinite x with y > 0. For example, Pow(-0, -3) gives
    // infinity, which is then negated to -infinity.
    const bool infinite = (magnitude == 0.0) == (y < 0.0);
    result = infinite ? Infinity() : 0.0;
  } else if (x < 0.0 && kind == ExponentKind::kNotInteger) {
    return QuietNaN();
  } else {
    result = PowOfPositive(magnitude, y);
  }
  return negate ? -result : result;
}

}  // namespace sonquet::math
