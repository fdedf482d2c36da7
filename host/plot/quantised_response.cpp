#include "plot/quantised_response.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "plot/plot_frequencies.h"
#include "sonquet/dsp/filter_type.h"
#include "sonquet/plugin/dsp_module.h"

namespace sonquet::host {
namespace {

constexpr double kLowestHz = 20.0;
constexpr double kHighestHz = 20000.0;
constexpr double kHighestOfRate = 0.45;
// About 400 an octave over the audio band; the corner and points about it
// add what a Q 100 peak needs.
constexpr int32_t kBandPoints = 4096;
constexpr int32_t kPerOctaveAboutCorner = 16;
constexpr double kMostUnsaidDepartureDb = 0.5;
// Far below the peak the dB of either response measures only how near a
// zero lies, not what is heard.
constexpr double kComparedDb = 60.0;
// Design and words alike put a notch's zero on the unit circle (b2 = b0),
// so within its dip the words can only move it; a move of a hair of its
// width, which any truncation makes, swings the dB there by tens. A move
// that matters shows on its flanks.
constexpr double kNotchComparedDb = 3.0;

std::vector<double> BandFrequencies(double highestHz, const DesignCorner& corner,
                                    int32_t sampleRate) {
  std::vector<double> frequencies;
  frequencies.reserve(kBandPoints + 1);
  const double octaves = std::log2(highestHz / kLowestHz);
  for (int32_t i = 0; i < kBandPoints; ++i) {
    frequencies.push_back(kLowestHz * std::exp2(octaves * i / kBandPoints));
  }
  frequencies.push_back(highestHz);
  std::vector<double> about =
      AroundCorner(corner.frequencyHz, corner.widthHz, kLowestHz, sampleRate,
                   kPerOctaveAboutCorner);
  std::erase_if(about, [&](double hz) { return hz > highestHz; });
  return Merged(frequencies, about);
}

bool FeedsNothingForward(const dsp::BiquadDesign& words) {
  return words.b0 == 0.0 && words.b1 == 0.0 && words.b2 == 0.0;
}

// "40.7", "20", "1001": a tenth of a hertz where that is still a fine
// place, whole hertz above.
std::string HertzText(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", hz < 100.0 ? 1 : 0, hz);
  std::string result = text;
  if (result.ends_with(".0")) result.resize(result.size() - 2);
  return result;
}

std::string DbText(double db, const char* format) {
  char text[32];
  // No "-0.00" for a hair below 0 dB.
  std::snprintf(text, sizeof text, format, std::abs(db) < 0.005 ? 0.0 : db);
  return text;
}

}  // namespace

std::optional<ResponseDeparture> LargestDeparture(const dsp::BiquadDesign& design,
                                                  const dsp::BiquadDesign& words,
                                                  int32_t sampleRate, const DesignCorner& corner,
                                                  double comparedDb) {
  const double highestHz = std::min(kHighestHz, kHighestOfRate * sampleRate);
  if (!(highestHz > kLowestHz)) return std::nullopt;
  const std::vector<double> frequencies = BandFrequencies(highestHz, corner, sampleRate);
  std::vector<double> designDb;
  designDb.reserve(frequencies.size());
  for (const double hz : frequencies) designDb.push_back(MagnitudeDb(design, hz, sampleRate));
  const double peakDb = *std::max_element(designDb.begin(), designDb.end());
  if (!std::isfinite(peakDb)) return std::nullopt;

  std::optional<ResponseDeparture> largest;
  for (size_t i = 0; i < frequencies.size(); ++i) {
    if (!(designDb[i] >= peakDb - comparedDb)) continue;
    const ResponseDeparture here{frequencies[i], MagnitudeDb(words, frequencies[i], sampleRate),
                                 designDb[i]};
    if (!largest || std::abs(here.DepartureDb()) > std::abs(largest->DepartureDb())) {
      largest = here;
    }
  }
  return largest;
}

std::optional<ResponseDeparture> QuantisedResponseDeparture(
    int32_t moduleIndex, const dsp::VariableFiltersParams& params, int32_t sampleRate) {
  const dsp::BiquadState state = DesignedState(moduleIndex, params, sampleRate);
  // The audio passes through, which the pass-through warning says.
  if (!state.recursionStable) return std::nullopt;
  const bool notch = moduleIndex != plugin::kBassBoostModuleIndex &&
                     params.type == static_cast<int32_t>(dsp::FilterType::kNotch);
  const auto departure = LargestDeparture(
      DesignOf(moduleIndex, params, sampleRate), WordsAsRun(moduleIndex, params, state),
      sampleRate, CornerOf(moduleIndex, params), notch ? kNotchComparedDb : kComparedDb);
  if (!departure || !(std::abs(departure->DepartureDb()) > kMostUnsaidDepartureDb)) {
    return std::nullopt;
  }
  return departure;
}

std::optional<std::string> QuantisedResponseNote(int32_t moduleIndex,
                                                 const dsp::VariableFiltersParams& params,
                                                 int32_t sampleRate) {
  const auto departure = QuantisedResponseDeparture(moduleIndex, params, sampleRate);
  if (!departure) return std::nullopt;
  const std::string rate = "the sample rate (" + std::to_string(sampleRate) + " Hz)";
  const dsp::BiquadDesign words =
      WordsAsRun(moduleIndex, params, DesignedState(moduleIndex, params, sampleRate));
  if (FeedsNothingForward(words)) {
    return "every feed-forward Q24 coefficient (b0, b1, b2) truncates to 0 at " + rate +
           ": the filter outputs silence";
  }
  return "the Q24 coefficients at " + rate + " depart from the design by " +
         DbText(departure->DepartureDb(), "%+.2f") + " dB at " +
         HertzText(departure->frequencyHz) + " Hz (" + DbText(departure->wordsDb, "%.2f") +
         " dB, not " + DbText(departure->designDb, "%.2f") +
         " dB): the output follows the coefficients";
}

std::optional<std::string> QuantisedResponseWarning(int32_t moduleIndex,
                                                    const std::string& inputName,
                                                    int32_t sampleRate) {
  const auto note = QuantisedResponseNote(moduleIndex, LoadedParameters(), sampleRate);
  if (!note) return std::nullopt;
  return inputName + ": " + *note;
}

}  // namespace sonquet::host
