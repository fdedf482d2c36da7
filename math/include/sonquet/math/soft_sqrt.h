#pragma once

namespace sonquet::math::detail {

// Correctly rounded square root from integer operations alone: Sqrt's path on
// targets without a square-root instruction, declared here so tests can hold
// it against the instruction.
double SoftSqrt(double x);

}  // namespace sonquet::math::detail
