#pragma once
#include <cstdint>

#include "sonquet/dsp/biquad_state.h"

namespace sonquet::dsp {

// The 24-bit filtering of one kernel without the design check: what
// BassBoostProcess24 and VariableFiltersProcess24 run once the state's
// design is current, by the same rules. For callers that design when their
// parameters change (a process call of 0 frames) and then filter many short
// runs, where the check and the kernel's choice would cost more than a frame.
using Filter24 = int32_t (*)(BiquadState& state, int32_t* samples, int32_t frameCount,
                             int32_t channelCount);

}  // namespace sonquet::dsp
