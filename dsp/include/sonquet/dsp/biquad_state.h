#pragma once
#include <cstdint>

namespace sonquet::dsp {

// Which module's design the coefficients of a BiquadState hold. Lives only
// in the state, never stored: the values match nothing else.
enum class DesignOwner : int32_t { kNone, kBassBoost, kVariableFilters };

// Which earlier fractions of the floor a recursive kernel adds back to its
// sum, acc += k1 e1 + k2 e2, chosen by where the poles sit: the output error
// is the floor's error shaped by 1 - k1 z^-1 - k2 z^-2, whose zeros fall
// where the recursion's gain is largest. k1 + k2 = 1 in each, so the error
// has no DC.
enum class ErrorShaping : int32_t {
  kFirstOrder,     // (1, 0): a zero at DC, for poles in the middle of the band
  kSecondOrder,    // (2, -1): a double zero at DC, for poles near DC (a1 < -1)
  kDcAndNyquist,   // (0, 1): zeros at DC and at Nyquist, for poles near Nyquist (a1 > 1)
};

inline constexpr int kMaxChannels = 2;

// The filter state both effects run on: one biquad's Q24 coefficients, its
// per-channel histories and the cache of the inputs its design came from.
// Owned by the caller; the library keeps exactly one, the plug-in callbacks
// pass it in. Not thread-safe: one process call at a time per instance.
struct BiquadState {
  // Q24 (value x 2^24), [-128, 128). The kernel subtracts the a-terms.
  int32_t a1 = 0;
  int32_t a2 = 0;
  int32_t b0 = 0;
  int32_t b1 = 0;
  int32_t b2 = 0;
  // Whether a1 and a2 keep both poles strictly inside the unit circle
  // (IsStableRecursion), decided by StoreDesign. When not, the kernels with a
  // y term leave the samples as they are: the recursion would grow without
  // bound and turn any input into full-scale noise.
  bool recursionStable = true;
  ErrorShaping errorShaping = ErrorShaping::kFirstOrder;
  // N: after this many zero inputs in a row a recursive kernel sets y and its
  // histories to 0, so quantisation residue cannot cycle on forever after the
  // input stops. 32 times a bound on the slowest pole's time constant, at
  // least 64; by then the exact filter's tail is far below one unit.
  int32_t zerosToSilence = 64;
  // Whether every new design restarts the histories from zero, as the player
  // does. Cleared by the plug-ins, whose controls a host moves while audio
  // runs: a stable design then hands its histories to a stable successor,
  // so moving a control does not click.
  bool restartHistoriesOnRedesign = true;

  // Per channel, at 24-bit scale: a 16-bit sample x 256, a 24-bit one as it
  // is. y holds the filter result before the written sample is limited.
  int32_t x1[kMaxChannels] = {0, 0};
  int32_t x2[kMaxChannels] = {0, 0};
  int32_t y1[kMaxChannels] = {0, 0};
  int32_t y2[kMaxChannels] = {0, 0};
  // Per channel, the fractions of y's unit the last two floors dropped,
  // [0, 2^24), fed back by errorShaping, and the count of zero inputs in a
  // row, [0, zerosToSilence]; kept only by kernels with a recursion.
  int32_t e1[kMaxChannels] = {0, 0};
  int32_t e2[kMaxChannels] = {0, 0};
  int32_t zeroRun[kMaxChannels] = {0, 0};

  // Design cache: the inputs of the design the coefficients hold.
  DesignOwner designOwner = DesignOwner::kNone;
  int32_t lastSampleRate = 0;  // Hz
  int32_t lastFrequency = 0;   // Hz
  int32_t lastGain = 0;        // dB
  int32_t lastType = -1;       // FilterType; Variable Filters only
  double lastQ = 0.0;          // Variable Filters only, before the Q floor
};

}  // namespace sonquet::dsp
