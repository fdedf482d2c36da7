/*
 * Turns a double design into the Q24 words the kernels run. It also records whether those words
 * give a stable recursion and zeroes every channel's histories.
 */
#include "sonquet/dsp/engine.h"

#include "sonquet/dsp/block_loop.h"
#include "sonquet/dsp/kernels.h"
#include "sonquet/platform/math.h"

namespace sonquet::dsp {

namespace {
constexpr double kQ24Scale = 16777216.0;  // 2^24
}  // namespace

// The product is truncated, not rounded: 0.5 + 2^-25 scales to 8388608.5 and is stored as 8388608.
int32_t ToQ24(double v) { return platform::TruncateToInt32(v * kQ24Scale); }

void StoreDesign(BiquadState& state, const BiquadDesign& design) {
  state.a1 = ToQ24(design.a1);
  state.a2 = ToQ24(design.a2);
  state.b0 = ToQ24(design.b0);
  state.b1 = ToQ24(design.b1);
  state.b2 = ToQ24(design.b2);
  // Stability is judged on the truncated words the kernel actually runs, not on the doubles.
  state.recursionStable = IsStableRecursion(state.a1, state.a2);
  ClearHistories(state);
}

void ClearHistories(BiquadState& state) {
  for (int ch = 0; ch < kMaxChannels; ++ch) {
    state.x1[ch] = 0;
    state.x2[ch] = 0;
    state.y1[ch] = 0;
    state.y2[ch] = 0;
  }
}

int16_t BiquadStep(BiquadState& state, int channel, int16_t sample) {
  return detail::StepState<FiveTermKernel>(state, channel, sample);
}

}  // namespace sonquet::dsp
