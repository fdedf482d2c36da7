#include "bits.h"
#include "double_double.h"
#include "half_pi_reduction.h"
#include "inverse_factorials.h"
#include "sonquet/math/math.h"

namespace sonquet::math {
namespace {

using namespace internal;

// Largest double below pi/4: no reduction needed up to here.
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
// Below this sin x rounds to x and cos x to 1 (x^2/6 < 2^-55).
constexpr double kTiny = 0x1p-27;
// |r| <= pi/4: Taylor terms beyond r^29 / r^30 are below 2^-110 relative.
constexpr int kSinLastOddPower = 29;
constexpr int kCosLastEvenPower = 30;

DoubleDouble SignedInverseFactorial(int n) {
  const DoubleDouble value = kInverseFactorials[n];
  return (n / 2) % 2 == 0 ? value : Negate(value);  // + for 0,1,4,5,...
}

// Sum over n >= 1 of (-1)^n r^(2n - 2) / (firstPower + 2n - 2)! in r^2.
DoubleDouble SeriesTail(DoubleDouble rSquared, int firstPower, int lastPower) {
  DoubleDouble sum = SignedInverseFactorial(lastPower);
  for (int power = lastPower - 2; power >= firstPower; power -= 2) {
    sum = Add(Multiply(sum, rSquared), SignedInverseFactorial(power));
  }
  return sum;
}

DoubleDouble SinOfReduced(DoubleDouble r) {
  const DoubleDouble rSquared = Multiply(r, r);
  const DoubleDouble tail = SeriesTail(rSquared, 3, kSinLastOddPower);
  return Add(r, Multiply(Multiply(r, rSquared), tail));
}

DoubleDouble CosOfReduced(DoubleDouble r) {
  const DoubleDouble rSquared = Multiply(r, r);
  const DoubleDouble tail = SeriesTail(rSquared, 2, kCosLastEvenPower);
  return Add(Multiply(rSquared, tail), 1.0);
}

// sin (shift = 0) or cos (shift = 1) of a finite x >= 2^-27, via
// cos x = sin(x + pi/2).
double SinOfQuadrantShifted(double x, int shift) {
  HalfPiReduction reduced{{x, 0.0}, 0};
  if (x > kQuarterPi) reduced = ReduceByHalfPi(x);
  const int quadrant = (reduced.quadrant + shift) & 3;
  const DoubleDouble value =
      (quadrant & 1) == 0 ? SinOfReduced(reduced.remainder) : CosOfReduced(reduced.remainder);
  return quadrant >= 2 ? -value.hi : value.hi;
}

}  // namespace

double Sin(double x) {
  if (!IsFinite(x)) return x - x;  // NaN for NaN and infinities
  const double magnitude = Abs(x);
  if (magnitude < kTiny) return x;
  const double result = SinOfQuadrantShifted(magnitude, 0);
  return SignBit(x) ? -result : result;
}

double Cos(double x) {
  if (!IsFinite(x)) return x - x;
  const double magnitude = Abs(x);
  if (magnitude < kTiny) return 1.0;
  return SinOfQuadrantShifted(magnitude, 1);
}

}  // namespace sonquet::math
