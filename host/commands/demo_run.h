#pragma once
#include <filesystem>

#include "plugin/plugin_library.h"

// The demo: a generated bass-heavy clip through every module at the user's
// stored settings (or the defaults), with a summary per module.

namespace sonquet::host {

// Writes demo.wav and demo-<module>.wav into `outDir` (created if needed)
// and prints where they are. With no `outDir`, and in a folder anyone may
// write (/tmp), where the names could be laid as traps, they go into a new
// folder of the demo's own (sonquet-demo-XXXXXX, in TMPDIR or there). A
// failed or interrupted demo removes the folder it made and what it wrote
// there. The user's settings are not changed.
void RunDemo(const PluginLibrary& library, const std::filesystem::path& outDir, bool showProgress);

}  // namespace sonquet::host
