#pragma once
#include <cstdint>

#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/filter24.h"

namespace sonquet::dsp {

// The parameters a Bass Boost call designs from, read once per call.
struct BassBoostParams {
  int32_t frequencyHz;  // shelf corner
  int32_t gainDb;       // shelf gain; negative cuts
};

// Filters interleaved 16-bit mono or stereo frames in place through the low
// shelf, redesigning first when this module did not design last or the rate,
// frequency or gain changed (then the histories restart from zero, unless
// the state keeps them: StoreDesign). Any other format is left untouched, and
// so is every buffer while the design's recursion is not stable (most corners
// at or above half the rate give one).
// Returns frameCount, or 0 for a supported format with frameCount <= 0.
// Audio thread: no allocation, no lock, no system call.
int32_t BassBoostProcess(BiquadState& state, BassBoostParams params, int16_t* samples,
                         int32_t frameCount, int32_t channelCount, int32_t bitsPerSample,
                         int32_t sampleRate);

// The same at 24 bits, for callers other than the player: interleaved mono or
// stereo samples in int32_t, |s| < 2^23, each taken as it is (x = s) and
// written back as y limited to [-2^23, 2^23 - 1]. Fed s x 256 it writes the y
// whose floor / 256 BassBoostProcess writes. More than two channels are left
// untouched; the design and pass-through rules are BassBoostProcess's.
int32_t BassBoostProcess24(BiquadState& state, BassBoostParams params, int32_t* samples,
                           int32_t frameCount, int32_t channelCount, int32_t sampleRate);

// BassBoostProcess24's filtering alone, for the error shaping of its design
// (filter24.h).
Filters24 BassBoostFilters24(ErrorShaping shaping);

}  // namespace sonquet::dsp
