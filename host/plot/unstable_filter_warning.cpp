#include "plot/unstable_filter_warning.h"

#include "plot/module_design.h"

namespace sonquet::host {

std::optional<std::string> PassThroughReason(int32_t moduleIndex,
                                             const dsp::VariableFiltersParams& params,
                                             int32_t sampleRate) {
  // Decided, as the module decides it, on the Q24 words. Types without a
  // recursion design a1 = a2 = 0, which is stable.
  if (DesignedState(moduleIndex, params, sampleRate).recursionStable) return std::nullopt;

  const std::string frequency = "frequency " + std::to_string(params.frequencyHz) + " Hz is ";
  const std::string rate = "the sample rate (" + std::to_string(sampleRate) + " Hz)";
  // Low in the band the design is stable, but its poles lie so near 1 that
  // rounding to Q24 puts them on or past the unit circle.
  if (int64_t{params.frequencyHz} * 4 < sampleRate) {
    return frequency + "too low for " + rate + " to be held in Q24 coefficients";
  }
  const bool atOrAboveHalf = int64_t{params.frequencyHz} * 2 >= sampleRate;
  return frequency + (atOrAboveHalf ? "at or above" : "too close to") + " half " + rate;
}

std::optional<std::string> UnstableFilterWarning(int32_t moduleIndex, const std::string& inputName,
                                                 int32_t sampleRate) {
  const auto reason = PassThroughReason(moduleIndex, LoadedParameters(), sampleRate);
  if (!reason) return std::nullopt;
  return inputName + ": " + *reason + ": the audio passes through unchanged";
}

}  // namespace sonquet::host
