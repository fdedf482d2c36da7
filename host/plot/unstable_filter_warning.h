#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "sonquet/dsp/variable_filters.h"

// A design whose Q24 recursion cannot be stable makes the module leave the
// audio as it is. The run says so up front, and why, so an unchanged output
// is not taken for a filtered one. The prediction runs the engine built
// into this program, not the library --plugin loaded, which the plug-in
// interface cannot be asked: the two agree when that library is ours.

namespace sonquet::host {

// Why module `moduleIndex` at `params` (as LoadedParameters gives them) and
// `sampleRate` passes the audio through, in a user's words; nothing when it
// filters. One of:
//   "frequency 5000 Hz is at or above half the sample rate (8000 Hz)"
//   "frequency 21000 Hz is too close to half the sample rate (44100 Hz)"
//   "frequency 30 Hz is too low for the sample rate (384000 Hz) to be held
//    in Q24 coefficients"
std::optional<std::string> PassThroughReason(int32_t moduleIndex,
                                             const dsp::VariableFiltersParams& params,
                                             int32_t sampleRate);

// The warning (for Warn) for a run of module `moduleIndex` over `inputName` at
// `sampleRate`, with the settings the current store holds (what the module's
// init loads); nothing when the module will filter.
std::optional<std::string> UnstableFilterWarning(int32_t moduleIndex, const std::string& inputName,
                                                 int32_t sampleRate);

}  // namespace sonquet::host
