#pragma once
#include <cstdint>

#include "sonquet/dsp/biquad_state.h"

namespace sonquet::dsp {

// The 24-bit filtering of one kernel without the design check, for float
// chains: what BassBoostProcess24 and VariableFiltersProcess24 run once the
// state's design is current, by the same rules, but taking inputs up to
// kHeadroomLimit and writing y whole, not limited to 24 bits (Headroom24).
// For callers that design when their parameters change (a process call of 0
// frames) and then filter many short runs, where the check and the kernel's
// choice would cost more than a frame.
using Filter24 = int32_t (*)(BiquadState& state, int32_t* samples, int32_t frameCount,
                             int32_t channelCount);

// The same filtering of the channel count it was chosen for, on float
// samples (full scale 1.0, up to +24 dBFS in) in one array a channel, each read and written as
// the adapters' Pcm24FromFloats and FloatsFromPcm24 do, in one pass that
// converts beside the recursion (x86-64), so the conversions cost no time of
// their own. Returns false, with nothing written and the state untouched,
// where it does not run: no vector pass, a kernel without recursion, an
// unstable recursion, 8 frames or fewer or more than kBlockFrames; the caller
// then converts and runs the Filter24. An output may be an input.
using FloatFilter24 = bool (*)(BiquadState& state, const float* const* inputs,
                               float* const* outputs, int32_t frameCount);

// The same filtering of a single frame, in place, of the channel count it was
// chosen for: what a host running blocks of one frame asks for on every call,
// with no block to set up.
using FrameFilter24 = void (*)(BiquadState& state, int32_t* frame);

// One kernel's filtering in each form.
struct Filters24 {
  Filter24 frames;
  FloatFilter24 floats[kMaxChannels];  // mono, stereo
  FrameFilter24 frame[kMaxChannels];  // mono, stereo
};

}  // namespace sonquet::dsp
