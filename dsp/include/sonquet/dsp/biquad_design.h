#pragma once
#include <cstdint>

namespace sonquet::dsp {

// A biquad designed in double precision, normalised by a0, for
//   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
struct BiquadDesign {
  double a1 = 0.0;
  double a2 = 0.0;
  double b0 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;
};

// Low shelf with shelf slope 1: gainDb at 0 Hz, gainDb / 2 at frequencyHz,
// 0 dB at half the sample rate. Pure; the operation order is fixed so every
// target rounds alike. No range checks: any input gives some design.
BiquadDesign DesignBassShelf(int32_t sampleRate, int32_t frequencyHz, int32_t gainDb);

}  // namespace sonquet::dsp
