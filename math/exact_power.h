#pragma once

#include <optional>

namespace sonquet::math::internal {

// x^y for finite x > 0 when the exact value is a dyadic rational that can be
// found cheaply: x a power of two with an integer x-exponent times y, or y an
// integer in [2, 64] with an odd part of x^y below 2^63. Returns the exact
// value correctly rounded, or nothing. Such exact values can lie halfway
// between two doubles (10^23, 94906267^2, 2^-1075), a tie the exp(y ln x)
// path cannot break reliably.
std::optional<double> ExactPower(double x, double y);

}  // namespace sonquet::math::internal
