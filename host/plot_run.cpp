/*
 * Plots a module's magnitude response as measured through its 16-bit process against its
 * double-precision ideal design. PlotResponse checks the picture type, rate and module before any
 * work, then applies the request's overrides, attaches and initialises the module, and warns on
 * stderr when the design will pass audio through. The ideal design's largest gain over the sweep
 * sets the test level, and each measured point gets an ideal value at its own frequency. The
 * picture's target is committed only after the write succeeds.
 */
#include "plot_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host_error.h"
#include "module_design.h"
#include "output_target.h"
#include "plugin_library.h"
#include "registry_overlay.h"
#include "response_measurement.h"
#include "response_plot.h"
#include "unstable_filter_warning.h"
#include "utf16_to_utf8.h"

namespace sonquet::host {
namespace {

// The sweep's first frequency and the plot's left edge, so the two agree.
constexpr double kLowestHz = 20.0;
// Points per octave: smooth at the picture's width.
constexpr int32_t kPointsPerOctave = 24;

}  // namespace

void PlotResponse(const PluginLibrary& library, const PlotRequest& request) {
  const std::string name = request.output.string();
  const std::optional<PlotFormat> format = PlotFormatOf(request.output);
  if (!format) {
    throw UsageError(name + ": unknown picture type '" + request.output.extension().string() +
                     "': use .png or .svg");
  }
  if (request.sampleRate < kLowestPlotRate || request.sampleRate > kHighestPlotRate) {
    throw UsageError("--rate: must be from " + std::to_string(kLowestPlotRate) + " to " +
                     std::to_string(kHighestPlotRate) + " Hz");
  }
  plugin::DSPModule* module = library.Module(request.moduleIndex);
  if (module == nullptr) {
    throw UsageError("MODULE: the library has no module " + std::to_string(request.moduleIndex));
  }
  OutputTarget target(request.output, false);

  // The overlay is in place before init, so init loads the overridden settings that the warning
  // and LoadedParameters then read.
  RegistryOverlay overlay(request.overrides);
  library.Attach(*module);
  InitModule(library, *module, request.moduleIndex);
  const auto warning = UnstableFilterWarning(request.moduleIndex, "the plot", request.sampleRate);
  if (warning) std::fprintf(stderr, "%s\n", warning->c_str());

  const dsp::VariableFiltersParams params = LoadedParameters();
  const dsp::BiquadDesign design = DesignOf(request.moduleIndex, params, request.sampleRate);
  const std::vector<double> wanted =
      LogSpacedFrequencies(kLowestHz, request.sampleRate, kPointsPerOctave);
  // Starts at 0 dB, so a filter that only cuts is measured at the level for unity gain.
  double peakGainDb = 0.0;
  for (const double frequency : wanted) {
    peakGainDb = std::max(peakGainDb, MagnitudeDb(design, frequency, request.sampleRate));
  }

  ResponsePlot plot;
  plot.title = Utf16ToUtf8(module->description) + ": " +
               DescribeParameters(request.moduleIndex, params) + " at " +
               std::to_string(request.sampleRate) + " Hz";
  plot.lowestHz = kLowestHz;
  plot.highestHz = request.sampleRate / 2.0;
  plot.measured.label = "measured: process, 16-bit";
  plot.ideal.label = "ideal: double-precision design";
  for (const MeasuredPoint& point :
       MeasureResponse(*module, request.sampleRate, wanted, peakGainDb)) {
    plot.measured.frequencyHz.push_back(point.frequencyHz);
    plot.measured.magnitudeDb.push_back(point.magnitudeDb);
    plot.ideal.frequencyHz.push_back(point.frequencyHz);
    // Evaluated at the measured frequency, which may lie up to half a bin from the requested one,
    // so both curves share their points.
    plot.ideal.magnitudeDb.push_back(MagnitudeDb(design, point.frequencyHz, request.sampleRate));
  }

  if (const int error = WriteResponsePlot(plot, *format, target.fd()); error != 0) {
    throw RuntimeFailure(name + ": cannot write: " + std::strerror(error));
  }
  target.Commit();
}

}  // namespace sonquet::host
