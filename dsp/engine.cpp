#include "sonquet/dsp/engine.h"

#include "sonquet/dsp/block_loop.h"
#include "sonquet/dsp/kernels.h"

namespace sonquet::dsp {

namespace {
constexpr double kQ24Scale = 16777216.0;  // 2^24
constexpr double kInt32Limit = 2147483648.0;  // 2^31
}  // namespace

int32_t ToQ24(double v) {
  const double scaled = v * kQ24Scale;
  if (scaled != scaled) return 0;  // NaN
  if (scaled >= kInt32Limit) return INT32_MAX;
  if (scaled <= -kInt32Limit - 1.0) return INT32_MIN;
  return static_cast<int32_t>(scaled);  // truncates toward zero
}

void StoreDesign(BiquadState& state, const BiquadDesign& design) {
  state.a1 = ToQ24(design.a1);
  state.a2 = ToQ24(design.a2);
  state.b0 = ToQ24(design.b0);
  state.b1 = ToQ24(design.b1);
  state.b2 = ToQ24(design.b2);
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
