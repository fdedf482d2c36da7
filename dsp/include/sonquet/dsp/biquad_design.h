#pragma once
#include <cstdint>

#include "sonquet/dsp/filter_type.h"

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

inline constexpr double kMinQ = 0.1;       // a q below this is not designed with...
inline constexpr double kFallbackQ = 1.0;  // ...this is, instead

// The q Variable Filters designs with; a q of exactly kMinQ is kept.
constexpr double DesignQ(double q) { return q < kMinQ ? kFallbackQ : q; }

// One of the eight Variable Filters responses (audio-EQ-cookbook forms,
// normalised by a0). Types 0-4 scale the whole response by 10^(gain / 20);
// shelves and peaking put the gain into the shape. `q` is used as given (the
// kMinQ floor is the caller's). Words a type does not define hold 0, as do
// all five for a type outside 0..7. Pure; fixed operation order.
BiquadDesign DesignVariableFilter(FilterType type, int32_t sampleRate, int32_t frequencyHz,
                                  int32_t gainDb, double q);

// All five terms of `type`'s kernel (kernel.h) as it runs them: the words a
// type leaves undefined take the values its sum stands for. For responses
// measured or drawn beside the fixed-point output.
BiquadDesign TermsAsRun(FilterType type, BiquadDesign design);

}  // namespace sonquet::dsp
