#pragma once
// One sample at a time through a kernel's saturating step: the reference the
// block loop and both process functions are held to.
#include <cstdint>

#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/block_loop.h"
#include "sonquet/dsp/kernels.h"

namespace sonquet::test {

// One sample through `Kernel` on a state's channel (0 or 1): updates that
// channel's histories, returns the written sample. An unstable recursion
// passes the sample as is, as the block loop does.
template <class Kernel>
int16_t StepState(dsp::BiquadState& state, int channel, int16_t sample) {
  if constexpr (Kernel::kRecursive) {
    if (!state.recursionStable) return sample;
  }
  const dsp::KernelCoefficients c = dsp::detail::WidenCoefficients(state);
  dsp::ChannelHistory h = dsp::detail::LoadHistory(state, channel);
  dsp::detail::SaturatingY saturating;
  const int16_t out = dsp::detail::Step<Kernel>(c, h, sample, saturating);
  dsp::detail::StoreHistory(state, channel, h);
  return out;
}

// The five-term biquad, as Bass Boost runs it.
inline int16_t BiquadStep(dsp::BiquadState& state, int channel, int16_t sample) {
  return StepState<dsp::FiveTermKernel>(state, channel, sample);
}

// The kernel of the state's last Variable Filters design.
inline int16_t VariableFilterStep(dsp::BiquadState& state, int channel, int16_t sample) {
  return dsp::VisitVariableFilterKernel(state.lastType, [&](auto kernel) {
    return StepState<decltype(kernel)>(state, channel, sample);
  });
}

}  // namespace sonquet::test
