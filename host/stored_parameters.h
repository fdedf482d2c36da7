#pragma once
#include <filesystem>
#include <string>

#include "parameters.h"

// The effect parameters in the settings store the library uses: the one
// SONQUET_REGISTRY names at the moment of the call, else the user's.

namespace sonquet::host {

// The store the library uses with the current environment (the emulated
// registry's own rule); empty when none can be named.
std::filesystem::path UserStorePath();

// What the current store holds for each setting; a setting that is not
// stored (or a store that is missing or unreadable) has no value.
ParameterSet ReadStoredParameters();

// Writes each given value into the current store; a RuntimeFailure naming
// `storeName` when one cannot be written.
void WriteStoredParameters(const ParameterSet& values, const std::string& storeName);

}  // namespace sonquet::host
