#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "sonquet/plugin/dsp_module.h"

// The magnitude response a module's process really has: 16-bit samples
// through the loaded library, as a player sends them.

namespace sonquet::host {

struct MeasuredPoint {
  double frequencyHz;  // where it was measured: the requested frequency to within half a bin
  double magnitudeDb;
};

// Measures |H| of `module` (attached and initialised) at `sampleRate` near
// each of `frequenciesHz` (clamped to above 0 Hz and below half the rate),
// one point per distinct measuring bin, in rising frequency order.
// `peakGainDb` is the most the response is expected to amplify, which sets
// the test signal's level: a guess too low costs a retry at a lower level.
// Stops with the interruption's HostError when a signal arrives (interruption.h).
std::vector<MeasuredPoint> MeasureResponse(plugin::DSPModule& module, int32_t sampleRate,
                                           std::span<const double> frequenciesHz,
                                           double peakGainDb);

// Frequencies from `lowestHz` up to below half the rate, `perOctave` to the
// octave (so 3 gives the 1/3-octave points 20, 25.2, 31.7 Hz...).
std::vector<double> LogSpacedFrequencies(double lowestHz, int32_t sampleRate, int32_t perOctave);

}  // namespace sonquet::host
