#include "sonquet/dsp/bass_boost.h"

#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/kernel.h"
#include "sonquet/dsp/stored_design.h"

namespace sonquet::dsp {

namespace {

bool NeedsBassDesign(const BiquadState& state, BassBoostParams params, int32_t sampleRate) {
  return state.designOwner != DesignOwner::kBassBoost || state.lastSampleRate != sampleRate ||
         state.lastFrequency != params.frequencyHz || state.lastGain != params.gainDb;
}

}  // namespace

int32_t BassBoostProcess(BiquadState& state, BassBoostParams params, int16_t* samples,
                         int32_t frameCount, int32_t channelCount, int32_t bitsPerSample,
                         int32_t sampleRate) {
  // Designed before the format gate: a rejected buffer still takes the new
  // parameters and restarts the histories.
  if (NeedsBassDesign(state, params, sampleRate)) {
    state.lastGain = params.gainDb;
    state.designOwner = DesignOwner::kBassBoost;
    state.lastSampleRate = sampleRate;
    state.lastFrequency = params.frequencyHz;
    StoreDesign(state, DesignBassShelf(sampleRate, params.frequencyHz, params.gainDb));
  }
  return FilterInterleaved<Kernel::kFiveTerm>(state, samples, frameCount, channelCount,
                                              bitsPerSample);
}

}  // namespace sonquet::dsp
