/*
 * Gives plotting the built-in module's filter as loaded from the settings store: its parameters,
 * the exact design, the design as quantized into fixed-point state words, a corner to mark and a
 * magnitude response. DesignedState runs the module's own process with no frames, so its words
 * come from the same design code as playback. WordsAsRun scales those words back to doubles so a
 * plot can set them against DesignOf's exact terms. DescribeParameters labels a plot in the
 * settings' own wording.
 */
#include "plot/module_design.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include "store/parameters.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/filter_type.h"
#include "sonquet/dsp/fixed_point.h"
#include "sonquet/plugin/dsp_module.h"
#include "sonquet/settings/settings_store.h"
#include "sonquet/settings/settings_table.h"

namespace sonquet::host {
namespace {

using settings::Setting;

// The setting's table entry supplies both the stored name and the default that ReadSetting is
// given.
int32_t Loaded(Setting setting) {
  const settings::SettingInfo& info = settings::kSettings[static_cast<size_t>(setting)];
  return settings::ReadSetting(info.valueName, info.defaultStored);
}

}  // namespace

dsp::VariableFiltersParams LoadedParameters() {
  // Q is stored as an integer and turned back into a double here; the other three stay in stored
  // units.
  return {Loaded(Setting::kFrequency), Loaded(Setting::kGain), Loaded(Setting::kType),
          settings::QFromStored(Loaded(Setting::kQ))};
}

dsp::BiquadDesign DesignOf(int32_t moduleIndex, const dsp::VariableFiltersParams& params,
                           int32_t sampleRate) {
  // Bass Boost uses only frequency and gain; type and q are ignored.
  if (moduleIndex == plugin::kBassBoostModuleIndex) {
    return dsp::DesignBassShelf(sampleRate, params.frequencyHz, params.gainDb);
  }
  const auto type = static_cast<dsp::FilterType>(params.type);
  return dsp::TermsAsRun(type, dsp::DesignVariableFilter(type, sampleRate, params.frequencyHz,
                                                         params.gainDb, dsp::DesignQ(params.q)));
}

dsp::BiquadState DesignedState(int32_t moduleIndex, const dsp::VariableFiltersParams& params,
                               int32_t sampleRate) {
  // No frames: the call designs and stores the words, and filters nothing.
  dsp::BiquadState state;
  if (moduleIndex == plugin::kBassBoostModuleIndex) {
    dsp::BassBoostProcess(state, {params.frequencyHz, params.gainDb}, nullptr, 0, 1, 16,
                          sampleRate);
  } else {
    dsp::VariableFiltersProcess(state, params, nullptr, 0, 1, 16, sampleRate);
  }
  return state;
}

dsp::BiquadDesign WordsAsRun(int32_t moduleIndex, const dsp::VariableFiltersParams& params,
                             const dsp::BiquadState& state) {
  // Coefficient words carry kCoefficientShift fraction bits, so a word equal to 1 <<
  // kCoefficientShift reads as 1.0.
  constexpr double kScale = 1.0 / (int64_t{1} << dsp::kCoefficientShift);
  const dsp::BiquadDesign words{state.a1 * kScale, state.a2 * kScale, state.b0 * kScale,
                                state.b1 * kScale, state.b2 * kScale};
  if (moduleIndex == plugin::kBassBoostModuleIndex) return words;
  // The same TermsAsRun mapping that DesignOf applies puts both designs in one form for
  // comparison.
  return dsp::TermsAsRun(static_cast<dsp::FilterType>(params.type), words);
}

DesignCorner CornerOf(int32_t moduleIndex, const dsp::VariableFiltersParams& params) {
  const double frequency = params.frequencyHz;
  if (moduleIndex == plugin::kBassBoostModuleIndex) return {frequency, 0.0};
  switch (static_cast<dsp::FilterType>(params.type)) {
    case dsp::FilterType::kLowpass:
    case dsp::FilterType::kHighpass:
    case dsp::FilterType::kBandpass:
    case dsp::FilterType::kNotch:
    case dsp::FilterType::kPeaking:
      // Pairs the frequency with frequency / Q, so 1000 Hz at Q 2 gives 500.
      return {frequency, frequency / dsp::DesignQ(params.q)};
    default:
      return {frequency, 0.0};  // the shelves have slope 1 whatever the q
  }
}

double MagnitudeDb(const dsp::BiquadDesign& design, double frequencyHz, int32_t sampleRate) {
  // Evaluates the transfer function on the unit circle, with z1 as z^-1; w is in radians per
  // sample, so 12 kHz at a 48 kHz rate gives pi/2.
  const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> numerator = design.b0 + design.b1 * z1 + design.b2 * z2;
  const std::complex<double> denominator = 1.0 + design.a1 * z1 + design.a2 * z2;
  // A numerator of zero, as at a notch's exact frequency, makes log10(0), which is negative
  // infinity.
  return 20.0 * std::log10(std::abs(numerator) / std::abs(denominator));
}

std::string DescribeParameters(int32_t moduleIndex, const dsp::VariableFiltersParams& params) {
  const std::string frequency = DescribeStored(Setting::kFrequency, params.frequencyHz);
  const std::string gain = DescribeStored(Setting::kGain, params.gainDb);
  if (moduleIndex == plugin::kBassBoostModuleIndex) return frequency + ", " + gain;
  const auto& types = settings::kFilterTypes;
  const bool named = params.type >= 0 && params.type < static_cast<int32_t>(types.size());
  const std::string type = named ? std::string(types[static_cast<size_t>(params.type)].slug)
                                 : "type " + std::to_string(params.type);
  // The global preamp type is described by its gain alone.
  if (params.type == static_cast<int32_t>(dsp::FilterType::kGlobalPreamp)) {
    return type + ", " + gain;
  }
  // As the settings show it: a q below the floor says the Q it designs as.
  const std::string q = DescribeStored(Setting::kQ, settings::StoredFromQ(params.q));
  return type + ", " + frequency + ", " + gain + ", " + q;
}

}  // namespace sonquet::host
