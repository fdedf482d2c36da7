#pragma once
#include <cstdint>
#include <vector>

#include "sonquet/dsp/variable_filters.h"

namespace sonquet::test {

// The Q the lowest stored value, 11 hundredths, loads to: the lowest a front
// end offers, and the lowest the design does not replace with Q 1.
inline const double kLowestLoadedQ = static_cast<double>(11.0f * 0.01f);

// Mono 16-bit `input` through a 1 kHz, +6 dB peaking filter of Q `q`, where
// Q shapes the whole response.
inline std::vector<int16_t> PeakingAt(const std::vector<int16_t>& input, double q, int32_t rate) {
  std::vector<int16_t> output = input;
  dsp::BiquadState state;
  dsp::VariableFiltersProcess(state, {1000, 6, 7, q}, output.data(),
                              static_cast<int32_t>(output.size()), 1, 16, rate);
  return output;
}

}  // namespace sonquet::test
