#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "commands/run_report.h"
#include "io/audio_file.h"
#include "plugin/plugin_library.h"
#include "store/parameters.h"

// One file through one module, the way the media player plays it: the
// module's init loads the settings, process runs buffer by buffer, quit
// saves the settings. At 24 bits the engine built into the host filters the
// buffers instead of process, which the player's interface gives 16-bit
// buffers only, at the settings init loaded.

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
  // --bits: 16 or 24; 0 takes 24 for an input of more than 16 bits (24-
  // and 32-bit, float, double), 16 otherwise.
  int32_t bits = 0;
  // --plugin was given: that library's process filters 16-bit audio only,
  // so every input is taken at 16 bits, and --bits 24 is refused.
  bool pluginChosen = false;
};

// The bits a run filters at, from --bits, --plugin and IN's resolution; a
// UsageError for --bits 24 with --plugin.
int32_t RunBits(const ProcessRequest& request, SampleResolution resolution);

// Writes the output only when everything succeeded; throws HostError
// otherwise (nothing written, the user's store untouched).
RunStats ProcessFile(const PluginLibrary& library, const ProcessRequest& request);

}  // namespace sonquet::host
