#pragma once
#include <cstdint>

// Deterministic double-precision math. The C libraries of our targets round
// sin, cos, pow, exp and log differently in the last bit, which would change
// the designed filter coefficients from one platform to the next. These
// functions use only separately rounded IEEE-754 operations, so they return
// the same bits everywhere. Internally they carry about 100 bits, so each
// result is the correctly rounded (round-to-nearest) value except in
// astronomically rare cases; NaN, infinities, zeros and subnormals follow
// C99 Annex F.

namespace sonquet::math {

double Sin(double x);
double Cos(double x);  // Sin and Cos: exact reduction for every finite x
double Exp(double x);
double Log(double x);  // natural logarithm
double Pow(double x, double y);
double Sqrt(double x);

// Conversions defined for every double: beyond the 32-bit range the result
// clamps to its nearer end, and NaN gives 0.
int32_t TruncateToInt32(double x);  // toward zero
int32_t RoundToInt32(double x);     // to nearest, halves away from zero

}  // namespace sonquet::math
