#pragma once
#include <algorithm>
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

// The fractions a stable recursion with this a1 feeds back: see ErrorShaping.
constexpr ErrorShaping ErrorShapingFor(int32_t a1) {
  constexpr int32_t one = int32_t{1} << kCoefficientShift;
  if (a1 < -one) return ErrorShaping::kSecondOrder;
  if (a1 > one) return ErrorShaping::kDcAndNyquist;
  return ErrorShaping::kFirstOrder;
}

// The zero inputs in a row after which a recursion with these words is set
// to silence: 32 times a bound on the slowest pole's time constant, from the
// stability margins 1 - a2, 1 + a1 + a2 and 1 - a1 + a2 (all positive when
// stable), never below 64. An unstable recursion is never set to silence.
constexpr int32_t ZerosToSilence(int32_t a1, int32_t a2) {
  if (!IsStableRecursion(a1, a2)) return INT32_MAX;
  const int64_t one = int64_t{1} << kCoefficientShift;
  const int64_t wideA1 = a1;
  const int64_t wideA2 = a2;
  const auto bound = [](int64_t numerator, int64_t margin) {
    return (32 * numerator + margin - 1) / margin;  // the ceiling; both positive
  };
  const int64_t n = std::max({bound(2 * one, one - wideA2), bound(2 * one + wideA1, one + wideA1 + wideA2),
                              bound(2 * one - wideA1, one - wideA1 + wideA2)});
  return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

// Decides, from the a words in the state, whether the recursion is stable,
// which fractions it feeds back and after how many zeros it is silenced; a
// zero run carried from an earlier design is held within the new limit.
void DeriveRecursion(BiquadState& state);

// Writes the Q24 words of a design into the state and decides whether its
// recursion is stable. Zeroes the histories unless the state keeps them
// across designs and both this design and the last are stable: those of an
// unstable one were left behind when its buffers started passing through.
void StoreDesign(BiquadState& state, const BiquadDesign& design);

// Zeroes x1, x2, y1, y2, e1, e2 and the zero run of both channels.
void ClearHistories(BiquadState& state);

}  // namespace sonquet::dsp
