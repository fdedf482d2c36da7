#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A design whose recursion cannot be stable (most corners at or above half
// the sample rate) makes the module leave the audio as it is. The run says
// so up front, so an unchanged output is not taken for a filtered one.

namespace sonquet::host {

// The warning line for a run of module `moduleIndex` over `inputName` at
// `sampleRate`, with the settings the current store holds (what the module's
// init loads); nothing when the module will filter.
std::optional<std::string> UnstableFilterWarning(int32_t moduleIndex, const std::string& inputName,
                                                 int32_t sampleRate);

}  // namespace sonquet::host
