#include "sonquet/dsp/variable_filters.h"

#include "buffer_format.h"
#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/block_loop.h"
#include "sonquet/dsp/kernels.h"
#include "sonquet/dsp/stored_design.h"

namespace sonquet::dsp {

namespace {

// Compared as doubles, except that NaN matches NaN: an unchanging NaN q must
// not redesign, and so restart the histories, on every call.
bool SameQ(double a, double b) { return a == b || (a != a && b != b); }

bool NeedsFilterDesign(const BiquadState& state, const VariableFiltersParams& params,
                       int32_t sampleRate) {
  return state.designOwner != DesignOwner::kVariableFilters || state.lastSampleRate != sampleRate ||
         state.lastFrequency != params.frequencyHz || state.lastGain != params.gainDb ||
         state.lastType != params.type || !SameQ(state.lastQ, params.q);
}

}  // namespace

int32_t VariableFiltersProcess(BiquadState& state, const VariableFiltersParams& params,
                               int16_t* samples, int32_t frameCount, int32_t channelCount,
                               int32_t bitsPerSample, int32_t sampleRate) {
  // Designed before the format gate, as for Bass Boost.
  if (NeedsFilterDesign(state, params, sampleRate)) {
    state.designOwner = DesignOwner::kVariableFilters;
    state.lastSampleRate = sampleRate;
    state.lastFrequency = params.frequencyHz;
    state.lastGain = params.gainDb;
    state.lastType = params.type;
    state.lastQ = params.q;  // as read, before the floor
    StoreDesign(state, DesignVariableFilter(static_cast<FilterType>(params.type), sampleRate,
                                            params.frequencyHz, params.gainDb,
                                            DesignQ(params.q)));
  }
  if (!IsSupportedFormat(bitsPerSample, channelCount)) return frameCount;
  return VisitVariableFilterKernel(state.lastType, [&](auto kernel) {
    return FilterInterleaved<decltype(kernel)>(state, samples, frameCount, channelCount);
  });
}

}  // namespace sonquet::dsp
