#pragma once
#include <cstdint>
#include <filesystem>

#include "plot/response_plot.h"
#include "plugin/plugin_library.h"
#include "store/parameters.h"

// The plot command: a module's magnitude response as the engine really
// runs it, at 24 bits (or, for a library --plugin names, its 16-bit
// process), drawn beside the double-precision design it approximates.

namespace sonquet::host {

inline constexpr int32_t kDefaultPlotRate = 48000;
inline constexpr int32_t kLowestPlotRate = 8000;     // Hz
inline constexpr int32_t kHighestPlotRate = 384000;  // Hz

struct PlotRequest {
  std::filesystem::path output;  // .png or .svg
  int32_t moduleIndex = 0;
  int32_t sampleRate = kDefaultPlotRate;
  ParameterSet overrides;  // this plot only; the store is never written
  bool pluginChosen = false;  // measure the loaded library's 16-bit process
};

// What PlotResponse draws for `request`, measured and designed, without
// writing anything. Throws HostError for a bad rate or module, or when a
// signal arrives.
ResponsePlot PlotOf(const PluginLibrary& library, const PlotRequest& request);

// Writes OUT only when the whole picture is made; throws HostError otherwise
// (OUT left as it was).
void PlotResponse(const PluginLibrary& library, const PlotRequest& request);

}  // namespace sonquet::host
