/*
 * Chooses where the plot evaluates and measures: a log sweep below half the rate, extra points
 * either side of a narrow corner, a measuring period long enough to resolve that width, and the
 * union of such lists.
 */
#include "plot/plot_frequencies.h"

#include <algorithm>
#include <cmath>

namespace sonquet::host {
namespace {

constexpr double kNearestInWidths = 1.0 / 64;
constexpr double kFarthestInWidths = 4.0;
constexpr double kBinsPerWidth = 8.0;
// About 22 s at 48 kHz, 2.7 s at 384 kHz: a few runs of it take seconds.
constexpr int64_t kMostPeriodSamples = int64_t{1} << 20;

}  // namespace

std::vector<double> LogSpacedFrequencies(double lowestHz, int32_t sampleRate, int32_t perOctave) {
  std::vector<double> frequencies;
  const double half = sampleRate / 2.0;
  for (int32_t step = 0;; ++step) {
    // Computed from the step each time rather than by repeated multiplying, so rounding cannot
    // build up; 20 Hz at 3 per octave gives 40 Hz at step 3.
    const double frequency = lowestHz * std::exp2(static_cast<double>(step) / perOctave);
    if (frequency >= half) break;
    frequencies.push_back(frequency);
  }
  return frequencies;
}

std::vector<double> AroundCorner(double cornerHz, double widthHz, double lowestHz,
                                 int32_t sampleRate, int32_t perOctave) {
  const auto inBand = [&](double hz) { return hz >= lowestHz && hz < sampleRate / 2.0; };
  std::vector<double> frequencies;
  if (inBand(cornerHz)) frequencies.push_back(cornerHz);
  if (widthHz > 0.0) {
    for (int32_t step = 0;; ++step) {
      const double distance =
          widthHz * kNearestInWidths * std::exp2(static_cast<double>(step) / perOctave);
      // At 16 per octave the distances run from width/64 to 4 widths in 129 steps.
      if (distance > widthHz * kFarthestInWidths) break;
      for (const double hz : {cornerHz - distance, cornerHz + distance}) {
        if (inBand(hz)) frequencies.push_back(hz);
      }
    }
  }
  // Points were pushed below and above the corner in turn.
  std::sort(frequencies.begin(), frequencies.end());
  return frequencies;
}

int32_t PeriodSecondsToResolve(double widthHz, int32_t sampleRate, int32_t leastSeconds) {
  const int32_t longest =
      std::max(leastSeconds, static_cast<int32_t>(kMostPeriodSamples / sampleRate));
  // A width of 0 or NaN takes the least period.
  if (!(widthHz > 0.0)) return leastSeconds;
  // Width 0.5 Hz wants 16 s; at 48 kHz the cap is 21 s.
  const double wanted = std::ceil(kBinsPerWidth / widthHz);
  return wanted >= longest ? longest : std::max(leastSeconds, static_cast<int32_t>(wanted));
}

std::vector<double> Merged(std::span<const double> first, std::span<const double> second) {
  std::vector<double> all(first.begin(), first.end());
  all.insert(all.end(), second.begin(), second.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

}  // namespace sonquet::host
