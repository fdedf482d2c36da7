#pragma once
#include <cstdint>

// Terms every design starts from. Each operation is rounded on its own, in
// the order written: the last bit of a coefficient decides its Q24 word.

namespace sonquet::dsp {

inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kShelfGainFactor = 0.025;  // A = 10^(gain / 40)
inline constexpr double kLevelGainFactor = 0.05;   // V = 10^(gain / 20)

struct AngleTerms {
  double sn;  // sin(w0)
  double cs;  // cos(w0)
};

// w0 = (frequency x 2 pi) / sampleRate; no range checks.
AngleTerms MakeAngleTerms(int32_t sampleRate, int32_t frequencyHz);

double ShelfAmplitude(int32_t gainDb);  // 10^(gain x 0.025)
double LevelAmplitude(int32_t gainDb);  // 10^(gain x 0.05)

}  // namespace sonquet::dsp
