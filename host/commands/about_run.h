#pragma once
#include <cstdint>

#include "plugin/plugin_library.h"

namespace sonquet::host {

// Shows the module's About box as the command's output: the platform draws
// boxes on standard error, so standard output stands in for it meanwhile.
void RunAbout(const PluginLibrary& library, int32_t moduleIndex);

}  // namespace sonquet::host
