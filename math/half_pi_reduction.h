#pragma once

#include "double_double.h"

namespace sonquet::math::internal {

// x = quadrant * pi/2 + remainder (mod 2 pi), |remainder| <= pi/4.
struct HalfPiReduction {
  DoubleDouble remainder;
  int quadrant;  // 0..3
};

// Exact (Payne-Hanek) reduction of a finite x >= pi/4. The remainder keeps
// about 104 significant bits however large x is or however close it lies to
// a multiple of pi/2.
HalfPiReduction ReduceByHalfPi(double x);

}  // namespace sonquet::math::internal
