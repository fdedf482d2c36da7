#pragma once
#include <cstdint>

#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/fixed_point.h"

// A design as the per-sample path runs it: its Q24 words in the state.

namespace sonquet::dsp {

// Whether y = ... - a1 y1 - a2 y2 with these Q24 words has both poles
// strictly inside the unit circle: |a2| < 1 and |a1| < 1 + a2, exactly, on
// the words (64-bit, so no sum overflows).
constexpr bool IsStableRecursion(int32_t a1, int32_t a2) {
  const int64_t one = int64_t{1} << kCoefficientShift;
  const int64_t wideA1 = a1;
  const int64_t wideA2 = a2;
  return wideA2 < one && -wideA2 < one && wideA1 < one + wideA2 && -wideA1 < one + wideA2;
}

// Writes the Q24 words of a design into the state and decides whether its
// recursion is stable. Zeroes the histories unless the state keeps them
// across designs and both this design and the last are stable: those of an
// unstable one were left behind when its buffers started passing through.
void StoreDesign(BiquadState& state, const BiquadDesign& design);

// Zeroes x1, x2, y1, y2 and e of both channels.
void ClearHistories(BiquadState& state);

}  // namespace sonquet::dsp
