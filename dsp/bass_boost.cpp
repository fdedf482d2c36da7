/*
 * Bass Boost's entry points: each call first compares the inputs cached in the state with the
 * owner, rate, corner and gain it is given. On any difference it designs the low shelf in double
 * precision, stores it as Q24 words and records the new inputs. Only then does it run the
 * five-term kernel over the frames, as 16-bit interleaved samples or as 24-bit samples in int32_t.
 */
#include "sonquet/dsp/bass_boost.h"

#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/kernel.h"
#include "sonquet/dsp/stored_design.h"

namespace sonquet::dsp {

namespace {

// Any one mismatch forces a redesign: a state whose last design came from Variable Filters is
// redesigned even when rate, frequency and gain are equal, because the owner differs.
bool NeedsBassDesign(const BiquadState& state, BassBoostParams params, int32_t sampleRate) {
  return state.designOwner != DesignOwner::kBassBoost || state.lastSampleRate != sampleRate ||
         state.lastFrequency != params.frequencyHz || state.lastGain != params.gainDb;
}

// Designed before the format gate: a rejected buffer still takes the new
// parameters and restarts the histories.
void DesignIfChanged(BiquadState& state, BassBoostParams params, int32_t sampleRate) {
  if (!NeedsBassDesign(state, params, sampleRate)) return;
  // The cache fields are written before the design is stored, so the next call with the same
  // inputs skips the design.
  state.lastGain = params.gainDb;
  state.designOwner = DesignOwner::kBassBoost;
  state.lastSampleRate = sampleRate;
  state.lastFrequency = params.frequencyHz;
  StoreDesign(state, DesignBassShelf(sampleRate, params.frequencyHz, params.gainDb));
}

}  // namespace

int32_t BassBoostProcess(BiquadState& state, BassBoostParams params, int16_t* samples,
                         int32_t frameCount, int32_t channelCount, int32_t bitsPerSample,
                         int32_t sampleRate) {
  // This runs before FilterInterleaved, whatever the format, so the design and cache are updated
  // even for a buffer left untouched.
  DesignIfChanged(state, params, sampleRate);
  return FilterInterleaved<Kernel::kFiveTerm>(state, samples, frameCount, channelCount,
                                              bitsPerSample);
}

int32_t BassBoostProcess24(BiquadState& state, BassBoostParams params, int32_t* samples,
                           int32_t frameCount, int32_t channelCount, int32_t sampleRate) {
  DesignIfChanged(state, params, sampleRate);
  return FilterFrames<Kernel::kFiveTerm, Pcm24>(state, samples, frameCount, channelCount);
}

// This gives the five-term kernel's 24-bit filters without any design or cache step; the caller
// picks the error shaping.
Filters24 BassBoostFilters24(ErrorShaping shaping) {
  return Filters24Of<Kernel::kFiveTerm>(shaping);
}

}  // namespace sonquet::dsp
