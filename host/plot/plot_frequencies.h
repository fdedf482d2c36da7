#pragma once
#include <cstdint>
#include <span>
#include <vector>

// Where the plot evaluates the design and measures the module: an even
// sweep over the octaves, and more points about the corner, where a
// response that its Q makes narrow changes fastest.

namespace sonquet::host {

// Frequencies from `lowestHz` up to below half the rate, `perOctave` to the
// octave (so 3 gives the 1/3-octave points 20, 25.2, 31.7 Hz...).
std::vector<double> LogSpacedFrequencies(double lowestHz, int32_t sampleRate, int32_t perOctave);

// The corner itself and points on either side of it, from 1/64 of
// `widthHz` to 4 widths away, `perOctave` to the octave of distance; only
// those from `lowestHz` up to below half the rate. A width of 0 gives the
// corner alone.
std::vector<double> AroundCorner(double cornerHz, double widthHz, double lowestHz,
                                 int32_t sampleRate, int32_t perOctave);

// The measuring period, in whole seconds, that puts bins 1/8 of `widthHz`
// apart, so a few fall within the response's -3 dB band; never below
// `leastSeconds`, nor longer than about a million samples at `sampleRate`.
int32_t PeriodSecondsToResolve(double widthHz, int32_t sampleRate, int32_t leastSeconds);

// Both lists in one, rising, each frequency once.
std::vector<double> Merged(std::span<const double> first, std::span<const double> second);

}  // namespace sonquet::host
