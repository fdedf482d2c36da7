/*
 * Writes a design's Q24 words into the state and derives from its a words the stability, error
 * shaping and silence limit that the per-sample path reads. DeriveRecursion runs after the words
 * are written, and only then are the histories kept or cleared.
 */
#include "sonquet/dsp/stored_design.h"

#include <algorithm>

namespace sonquet::dsp {

void StoreDesign(BiquadState& state, const BiquadDesign& design) {
  // Read before DeriveRecursion overwrites it, because keeping the histories needs both the old
  // and the new recursion to be stable.
  const bool lastStable = state.recursionStable;
  state.a1 = ToQ24(design.a1);
  state.a2 = ToQ24(design.a2);
  state.b0 = ToQ24(design.b0);
  state.b1 = ToQ24(design.b1);
  state.b2 = ToQ24(design.b2);
  DeriveRecursion(state);
  if (state.restartHistoriesOnRedesign || !lastStable || !state.recursionStable) {
    ClearHistories(state);
  }
}

void DeriveRecursion(BiquadState& state) {
  state.recursionStable = IsStableRecursion(state.a1, state.a2);
  state.errorShaping = ErrorShapingFor(state.a1);
  state.zerosToSilence = ZerosToSilence(state.a1, state.a2);
  for (int32_t& run : state.zeroRun) run = std::min(run, state.zerosToSilence);
}

void ClearHistories(BiquadState& state) {
  for (int ch = 0; ch < kMaxChannels; ++ch) {
    state.x1[ch] = 0;
    state.x2[ch] = 0;
    state.y1[ch] = 0;
    state.y2[ch] = 0;
    state.e1[ch] = 0;
    state.e2[ch] = 0;
    state.zeroRun[ch] = 0;
  }
}

}  // namespace sonquet::dsp
