/*
 * Writes the host's prefixed warning lines to standard error.
 */
#include "base/program.h"

#include <cstdio>

namespace sonquet::host {

void Warn(const std::string& what) {
  std::fprintf(stderr, "%s: warning: %s\n", kProgramName, what.c_str());
}

}  // namespace sonquet::host
