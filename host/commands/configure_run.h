#pragma once
#include <cstdint>

#include "plugin/plugin_library.h"

namespace sonquet::host {

// The configure command: loads the module's settings (`init`), runs its
// dialog interactively in the terminal from the library's own template, then
// saves the settings (`quit`). Fails when standard input or output is not a
// terminal, the library has no such dialog, or the settings cannot be saved.
void RunConfigure(const PluginLibrary& library, int32_t moduleIndex);

}  // namespace sonquet::host
