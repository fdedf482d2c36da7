#pragma once
#include <concepts>
#include <cstdint>

#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/biquad_state.h"

// The fixed-point biquad engine both effects run on. Samples are carried as
// sample x 256 in 32 bits, coefficients as Q24, products and sums in 64 bits.

namespace sonquet::dsp {

inline constexpr int32_t kBlockFrames = 576;  // most frames per pass
inline constexpr int kSampleShift = 8;        // int16 sample -> sample x 256
inline constexpr int kCoefficientShift = 24;  // Q24

// v x 2^24 truncated toward zero. Beyond the 32-bit range the word clamps to
// its nearer end and NaN gives 0, so every double has a defined word.
int32_t ToQ24(double v);

// Whether y = ... - a1 y1 - a2 y2 with these Q24 words has both poles
// strictly inside the unit circle: |a2| < 1 and |a1| < 1 + a2, exactly, on
// the words (64-bit, so no sum overflows).
constexpr bool IsStableRecursion(int32_t a1, int32_t a2) {
  const int64_t one = int64_t{1} << kCoefficientShift;
  const int64_t wideA1 = a1;
  const int64_t wideA2 = a2;
  return wideA2 < one && -wideA2 < one && wideA1 < one + wideA2 && -wideA1 < one + wideA2;
}

// Writes the Q24 words of a design into the state, decides whether its
// recursion is stable and zeroes the histories.
void StoreDesign(BiquadState& state, const BiquadDesign& design);

// Zeroes x1, x2, y1 and y2 of both channels.
void ClearHistories(BiquadState& state);

// 16-bit audio with at most two channels (0 and negative counts pass: they
// touch no sample).
constexpr bool IsSupportedFormat(int32_t bitsPerSample, int32_t channelCount) {
  return bitsPerSample == 16 && channelCount <= 2;
}

// y (sample x 256) to the written sample: floor(y / 256) clamped to int16.
// Two forms of one result, for the per-sample path: 64-bit targets turn any
// clamp into selects, and a rail taken from the sign needs the fewest; on
// 32-bit ARM the test branches over the clamp when the sample fits, which is
// nearly always.
// y is a 32-bit value; the per-sample path hands it over in a machine word.
template <std::integral Y>
constexpr int16_t SaturatePcm16(Y y) {
  const auto sample = static_cast<int32_t>(y >> kSampleShift);  // arithmetic: floor
  if constexpr (sizeof(void*) >= sizeof(int64_t)) {
    const int32_t rail = (sample >> 31) ^ INT16_MAX;  // -32768 or 32767
    const bool fits = static_cast<uint32_t>(sample) + 0x8000u <= 0xFFFFu;
    return static_cast<int16_t>(fits ? sample : rail);
  } else {
    if (sample != static_cast<int16_t>(sample)) return sample < 0 ? INT16_MIN : INT16_MAX;
    return static_cast<int16_t>(sample);
  }
}

// One direct-form-I step of the five-term biquad on channel `channel`
// (0 or 1): updates that channel's histories, returns the written sample.
int16_t BiquadStep(BiquadState& state, int channel, int16_t sample);

}  // namespace sonquet::dsp
