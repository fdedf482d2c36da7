#pragma once
#include <string>

// The host's name for itself, which begins every line it writes to
// standard error, and the one way it warns.

namespace sonquet::host {

inline constexpr const char* kProgramName = "sonquet-host";

// Writes "sonquet-host: warning: WHAT" and a newline to standard error.
void Warn(const std::string& what);

}  // namespace sonquet::host
