#include "unstable_filter_warning.h"

#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/variable_filters.h"
#include "sonquet/plugin/dsp_module.h"
#include "sonquet/settings/settings_store.h"
#include "sonquet/settings/settings_table.h"

namespace sonquet::host {
namespace {

using settings::Setting;

// What the modules' init load for a setting: the stored number, or its default.
int32_t Loaded(Setting setting) {
  const settings::SettingInfo& info = settings::kSettings[static_cast<size_t>(setting)];
  return settings::ReadSetting(info.valueName, info.defaultStored);
}

}  // namespace

std::optional<std::string> UnstableFilterWarning(int32_t moduleIndex, const std::string& inputName,
                                                 int32_t sampleRate) {
  const int32_t frequency = Loaded(Setting::kFrequency);
  const int32_t gain = Loaded(Setting::kGain);
  // Designed as the module's first process call designs it, with no samples.
  dsp::BiquadState state;
  if (moduleIndex == plugin::kBassBoostModuleIndex) {
    dsp::BassBoostProcess(state, {frequency, gain}, nullptr, 0, 1, 16, sampleRate);
  } else {
    const dsp::VariableFiltersParams params{frequency, gain, Loaded(Setting::kType),
                                            settings::QFromStored(Loaded(Setting::kQ))};
    dsp::VariableFiltersProcess(state, params, nullptr, 0, 1, 16, sampleRate);
  }
  // Types without a recursion design a1 = a2 = 0, which is stable.
  if (state.recursionStable) return std::nullopt;

  const bool atOrAboveHalf = int64_t{frequency} * 2 >= sampleRate;
  return "sonquet-host: warning: frequency " + std::to_string(frequency) + " Hz is " +
         (atOrAboveHalf ? "at or above" : "too close to") + " half the sample rate of " +
         inputName + " (" + std::to_string(sampleRate) +
         " Hz): the audio passes through unchanged";
}

}  // namespace sonquet::host
