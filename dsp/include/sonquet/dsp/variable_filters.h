#pragma once
#include <cstdint>

#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/filter24.h"

namespace sonquet::dsp {

// The parameters a Variable Filters call designs from, read once per call.
struct VariableFiltersParams {
  int32_t frequencyHz;  // corner or centre; unused by FilterType::kGlobalPreamp
  int32_t gainDb;
  int32_t type;         // FilterType; outside 0..7 filters to silence
  double q;             // below kMinQ designs with kFallbackQ
};

// Filters interleaved 16-bit mono or stereo frames in place through the
// chosen response, redesigning first when this module did not design last or
// any parameter or the rate changed (then the histories restart from zero,
// unless the state keeps them: StoreDesign). Any other format is left
// untouched, and so is every buffer while a type with a recursion has a
// design whose recursion is not stable (most corners at or above half the
// rate give one). Returns frameCount, or 0 for a
// supported format with frameCount <= 0.
// Audio thread: no allocation, no lock, no system call.
int32_t VariableFiltersProcess(BiquadState& state, const VariableFiltersParams& params,
                               int16_t* samples, int32_t frameCount, int32_t channelCount,
                               int32_t bitsPerSample, int32_t sampleRate);

// The same at 24 bits, as BassBoostProcess24 is to BassBoostProcess.
int32_t VariableFiltersProcess24(BiquadState& state, const VariableFiltersParams& params,
                                 int32_t* samples, int32_t frameCount, int32_t channelCount,
                                 int32_t sampleRate);

// VariableFiltersProcess24's filtering alone for a type's kernel and the
// error shaping of its design (filter24.h); a type outside 0..7 filters to
// silence.
Filters24 VariableFiltersFilters24(int32_t type, ErrorShaping shaping);

}  // namespace sonquet::dsp
