#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sonquet/plugin/dsp_module.h"

// The magnitude response a filter really has: 16-bit samples through the
// loaded library's process, as a player sends them, or 24-bit ones through
// the engine built in.

namespace sonquet::host {

class BuiltInEngine;

// What is measured: mono samples at `fullScale`, filtered in place a
// buffer at a time.
struct MeasuredFilter {
  int32_t fullScale;
  std::function<void(int32_t* samples, int32_t frames)> process;
};

// `module`'s process (attached and initialised) at 16 bits.
MeasuredFilter SixteenBitProcess(plugin::DSPModule& module, int32_t sampleRate);
// `engine`'s 24-bit path.
MeasuredFilter TwentyFourBitPath(BuiltInEngine& engine, int32_t sampleRate);

struct MeasuredPoint {
  double frequencyHz;  // where it was measured: the requested frequency to within half a bin
  double magnitudeDb;
};

// The measuring period of the plot's broad sweep: bins 0.5 Hz apart.
inline constexpr int32_t kMeasuringPeriodSeconds = 2;

// Measures |H| of `filter` at `sampleRate` near
// each of `frequenciesHz` (0 Hz as a constant's gain, others clamped to
// above 0 Hz and below half the rate),
// one point per distinct measuring bin, in rising frequency order. The bins
// are 1 / `periodSeconds` Hz apart, so a whole-Hz frequency is measured
// exactly; a longer period resolves finer detail and takes longer.
// `peakGainDb` is the most the response is expected to amplify, which sets
// the test signal's level: a guess too low costs a retry at a lower level.
// Stops with the interruption's HostError when a signal arrives (interruption.h).
std::vector<MeasuredPoint> MeasureResponse(const MeasuredFilter& filter, int32_t sampleRate,
                                           std::span<const double> frequenciesHz,
                                           double peakGainDb,
                                           int32_t periodSeconds = kMeasuringPeriodSeconds);
// The same through `module`'s process at 16 bits.
std::vector<MeasuredPoint> MeasureResponse(plugin::DSPModule& module, int32_t sampleRate,
                                           std::span<const double> frequenciesHz,
                                           double peakGainDb,
                                           int32_t periodSeconds = kMeasuringPeriodSeconds);

}  // namespace sonquet::host
