#include "unstable_filter_warning.h"

#include "module_design.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/variable_filters.h"
#include "sonquet/plugin/dsp_module.h"

namespace sonquet::host {

std::optional<std::string> UnstableFilterWarning(int32_t moduleIndex, const std::string& inputName,
                                                 int32_t sampleRate) {
  const dsp::VariableFiltersParams params = LoadedParameters();
  const int32_t frequency = params.frequencyHz;
  // Designed as the module's first process call designs it, with no samples.
  dsp::BiquadState state;
  if (moduleIndex == plugin::kBassBoostModuleIndex) {
    dsp::BassBoostProcess(state, {frequency, params.gainDb}, nullptr, 0, 1, 16, sampleRate);
  } else {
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
