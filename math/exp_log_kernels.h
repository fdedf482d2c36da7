#pragma once

#include "double_double.h"

// Kernels shared by Exp, Log and Pow.

namespace sonquet::math::internal {

// ln 2 in three parts. The first two have at most 42 significant bits, so
// their products with any exponent up to 2^11 are exact.
inline constexpr double kLn2Part1 = 0x1.62e42fefa3800p-1;
inline constexpr double kLn2Part2 = 0x1.ef35793c76000p-45;
inline constexpr double kLn2Part3 = 0x1.cc01f97b57a08p-87;

// e^(y.hi + y.lo), rounded once to the nearest double (subnormal, zero or
// infinity included). Requires -746 <= y.hi <= 710 and |y.lo| <= ulp(y.hi).
double ExpOfDoubleDouble(DoubleDouble y);

// ln x to about 104 bits for finite x > 0 (subnormals included).
DoubleDouble LogOfPositive(double x);

}  // namespace sonquet::math::internal
