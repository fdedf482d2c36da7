#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "awkward_floats.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/fixed_point.h"
#include "sonquet/dsp/variable_filters.h"
#include "sonquet/settings/settings_table.h"

// What the plug-ins must give, from the engine's 24-bit path, for tests that
// drive them through their entry points.

namespace sonquet::test {

// The Q the lowest stored value, 11 hundredths, loads to: the lowest a front
// end offers, and the lowest the design does not replace with Q 1.
inline const double kLowestLoadedQ = static_cast<double>(11.0f * 0.01f);

// 16-bit samples as a float host holds them, s / 32768: at 24 bits s x 256.
inline std::vector<float> FloatsOf(const std::vector<int16_t>& samples) {
  std::vector<float> floats;
  for (const int16_t s : samples) floats.push_back(static_cast<float>(s) / 32768.0f);
  return floats;
}

inline std::vector<int32_t> Pcm24Of(const std::vector<int16_t>& samples) {
  std::vector<int32_t> wide;
  for (const int16_t s : samples) wide.push_back(s * 256);
  return wide;
}

// A plug-in's float output as the 24-bit samples it holds exactly.
inline std::vector<int32_t> Pcm24Of(const std::vector<float>& samples) {
  std::vector<int32_t> wide;
  for (const float s : samples) wide.push_back(static_cast<int32_t>(s * 8388608.0f));
  return wide;
}

// 24-bit samples as a plug-in's floats hold them: exact within 24 bits,
// rounded to a float's 24 significant bits beyond, in the headroom.
inline std::vector<int32_t> AsFloatsHoldThem(std::vector<int32_t> samples) {
  for (int32_t& s : samples) s = static_cast<int32_t>(dsp::FloatFromPcm24(s) * 8388608.0f);
  return samples;
}

// Designs `params` on `state` and filters interleaved 24-bit samples as a
// float chain runs them: inputs up to +24 dBFS, y written whole.
inline void VariableFiltersWithHeadroom(dsp::BiquadState& state,
                                        const dsp::VariableFiltersParams& params, int32_t* samples,
                                        int32_t frames, int32_t channels, int32_t rate) {
  dsp::VariableFiltersProcess24(state, params, nullptr, 0, channels, rate);
  dsp::VariableFiltersFilters24(params.type, state.errorShaping).frames(state, samples, frames, channels);
}

inline void BassBoostWithHeadroom(dsp::BiquadState& state, const dsp::BassBoostParams& params,
                                  int32_t* samples, int32_t frames, int32_t channels, int32_t rate) {
  dsp::BassBoostProcess24(state, params, nullptr, 0, channels, rate);
  dsp::BassBoostFilters24(state.errorShaping).frames(state, samples, frames, channels);
}

// Mono `input` through Variable Filters at 24 bits, `settings[i]` for
// `piece` frames each, on one state that keeps its histories across
// designs, as a plug-in's does.
inline std::vector<int32_t> VariableFiltersPieces(
    const std::vector<int16_t>& input, const std::vector<dsp::VariableFiltersParams>& settings,
    int32_t piece, int32_t rate) {
  std::vector<int32_t> output = Pcm24Of(input);
  dsp::BiquadState state;
  state.restartHistoriesOnRedesign = false;
  for (size_t i = 0; i < settings.size(); ++i) {
    VariableFiltersWithHeadroom(state, settings[i], output.data() + i * piece, piece, 1, rate);
  }
  return AsFloatsHoldThem(output);
}

// Mono 16-bit `input` through a 1 kHz, +6 dB peaking filter of Q `q`, where
// Q shapes the whole response.
inline std::vector<int32_t> PeakingAt(const std::vector<int16_t>& input, double q, int32_t rate) {
  return VariableFiltersPieces(input, {{1000, 6, 7, q}}, static_cast<int32_t>(input.size()), rate);
}

// Each plug-in, by its index in either format's list, with its controls in
// port order and the design they name: values between whole numbers and
// hundredths, whose rounding a changed rounding mode would move, and a
// flat high shelf, whose Q24 words it would move.
struct ControlledPlugin {
  uint32_t index;
  int32_t channels;
  std::vector<float> controls;
  dsp::VariableFiltersParams design;  // Bass Boost: frequency and gain
};

inline std::vector<ControlledPlugin> ControlledPlugins() {
  return {
      {0, 1, {59.7f, 14.8f}, {60, 15, 0, 1.0}},
      {1, 2, {150.2f, -12.3f}, {150, -12, 0, 1.0}},
      {2, 1, {1000.4f, 6.4f, 6.6f, 0.705f}, {1000, 6, 7, settings::QFromStored(71)}},
      {3, 2, {7999.6f, -0.3f, 5.8f, 2.494f}, {8000, 0, 6, settings::QFromStored(249)}},
  };
}

// Awkward floats on the first channel, the same reversed on the second.
inline std::vector<std::vector<float>> AwkwardChannels(int32_t channels) {
  std::vector<std::vector<float>> input(static_cast<size_t>(channels), AwkwardFloats());
  if (channels == 2) std::reverse(input[1].begin(), input[1].end());
  return input;
}

// A plug-in's float channels as the interleaved 24-bit samples they hold.
inline std::vector<int32_t> Interleaved24(const std::vector<std::vector<float>>& channels) {
  std::vector<int32_t> samples;
  for (size_t frame = 0; frame < channels[0].size(); ++frame) {
    for (const std::vector<float>& channel : channels) {
      samples.push_back(static_cast<int32_t>(channel[frame] * 8388608.0f));
    }
  }
  return samples;
}

// What `plugin` must give for `input`: the engine's 24-bit path with a float
// chain's headroom on the integers nearbyint gives under the default
// floating-point state.
inline std::vector<int32_t> ExpectedRun(const ControlledPlugin& plugin,
                                        const std::vector<std::vector<float>>& input,
                                        int32_t rate) {
  std::vector<int32_t> samples;
  for (size_t frame = 0; frame < input[0].size(); ++frame) {
    for (const std::vector<float>& channel : input) {
      samples.push_back(NearbyintPcm24WithHeadroom(channel[frame]));
    }
  }
  const auto frames = static_cast<int32_t>(input[0].size());
  dsp::BiquadState state;
  if (plugin.controls.size() == 2) {
    BassBoostWithHeadroom(state, {plugin.design.frequencyHz, plugin.design.gainDb},
                          samples.data(), frames, plugin.channels, rate);
  } else {
    VariableFiltersWithHeadroom(state, plugin.design, samples.data(), frames, plugin.channels,
                                rate);
  }
  return AsFloatsHoldThem(samples);
}

}  // namespace sonquet::test
