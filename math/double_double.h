#pragma once

// Double-double arithmetic: a value is carried as an unevaluated sum hi + lo
// with |lo| <= ulp(hi) / 2, giving about 106 bits. Only error-free
// transformations built from single, separately rounded operations are used
// (no fused multiply-add), so results are the same on every IEEE-754 target.
// Splitting overflows above about 2^996; callers keep operands well below.

namespace sonquet::math::internal {

struct DoubleDouble {
  double hi;
  double lo;
};

// Requires |a| >= |b| (or a == 0).
inline DoubleDouble FastTwoSum(double a, double b) {
  const double sum = a + b;
  return {sum, b - (sum - a)};
}

inline DoubleDouble TwoSum(double a, double b) {
  const double sum = a + b;
  const double bPart = sum - a;
  const double aPart = sum - bPart;
  return {sum, (a - aPart) + (b - bPart)};
}

// Veltkamp splitting into two halves of at most 26 significant bits each, so
// products of halves are exact.
inline DoubleDouble Split(double a) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double scaled = kSplitter * a;
  const double hi = scaled - (scaled - a);
  return {hi, a - hi};
}

// Dekker's product: hi + lo == a * b exactly (barring underflow).
inline DoubleDouble TwoProd(double a, double b) {
  const double product = a * b;
  const DoubleDouble sa = Split(a);
  const DoubleDouble sb = Split(b);
  const double error =
      ((sa.hi * sb.hi - product) + sa.hi * sb.lo + sa.lo * sb.hi) + sa.lo * sb.lo;
  return {product, error};
}

inline DoubleDouble Negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

inline DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble sum = TwoSum(a.hi, b.hi);
  const DoubleDouble low = TwoSum(a.lo, b.lo);
  sum.lo += low.hi;
  sum = FastTwoSum(sum.hi, sum.lo);
  sum.lo += low.lo;
  return FastTwoSum(sum.hi, sum.lo);
}

inline DoubleDouble Add(DoubleDouble a, double b) {
  DoubleDouble sum = TwoSum(a.hi, b);
  sum.lo += a.lo;
  return FastTwoSum(sum.hi, sum.lo);
}

inline DoubleDouble Subtract(DoubleDouble a, DoubleDouble b) {
  return Add(a, Negate(b));
}

inline DoubleDouble Multiply(DoubleDouble a, DoubleDouble b) {
  DoubleDouble product = TwoProd(a.hi, b.hi);
  product.lo += a.hi * b.lo + a.lo * b.hi;
  return FastTwoSum(product.hi, product.lo);
}

inline DoubleDouble Multiply(DoubleDouble a, double b) {
  DoubleDouble product = TwoProd(a.hi, b);
  product.lo += a.lo * b;
  return FastTwoSum(product.hi, product.lo);
}

// Long division with three partial quotients.
inline DoubleDouble Divide(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  DoubleDouble remainder = Subtract(a, Multiply(b, q1));
  const double q2 = remainder.hi / b.hi;
  remainder = Subtract(remainder, Multiply(b, q2));
  const double q3 = remainder.hi / b.hi;
  return Add(FastTwoSum(q1, q2), q3);
}

}  // namespace sonquet::math::internal
