#pragma once
#include <filesystem>

#include "plugin_library.h"

// The demo: a generated bass-heavy clip through every module at the user's
// stored settings (or the defaults), with a summary per module.

namespace sonquet::host {

// Writes demo.wav and demo-<module>.wav into `folder` (created if needed)
// and prints where they are. The user's settings are not changed.
void RunDemo(const PluginLibrary& library, const std::filesystem::path& folder, bool showProgress);

}  // namespace sonquet::host
