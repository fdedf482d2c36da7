#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "commands/run_report.h"
#include "plugin/plugin_library.h"
#include "store/parameters.h"

// One file through one module, the way the media player plays it: the
// module's init loads the settings, process runs buffer by buffer, quit
// saves the settings.

namespace sonquet::host {

inline constexpr int32_t kDefaultBlockFrames = 4096;

struct ProcessRequest {
  std::filesystem::path input;
  std::filesystem::path output;  // "-" is standard output (and input "-" standard input)
  std::string outputType;        // --output-type; empty: from OUT's extension
  bool force = false;            // replace a read-only OUT
  int32_t moduleIndex = 0;
  ParameterSet overrides;  // this run only, unless `save`
  int32_t blockFrames = kDefaultBlockFrames;
  bool save = false;        // quit stores the run's parameters in the user's store
  bool showProgress = false;
};

// Writes the output only when everything succeeded; throws HostError
// otherwise (nothing written, the user's store untouched).
RunStats ProcessFile(const PluginLibrary& library, const ProcessRequest& request);

}  // namespace sonquet::host
