#include "commands/plot_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/host_error.h"
#include "base/program.h"
#include "base/utf16_to_utf8.h"
#include "io/output_target.h"
#include "plot/built_in_engine.h"
#include "plot/module_design.h"
#include "plot/plot_frequencies.h"
#include "plot/quantised_response.h"
#include "plot/response_measurement.h"
#include "plot/response_plot.h"
#include "plot/unstable_filter_warning.h"
#include "plugin/plugin_library.h"
#include "store/registry_overlay.h"

namespace sonquet::host {
namespace {

// An octave below the audio band, where a low shelf or lowpass at 20 Hz
// still shows its level; 0 Hz is marked at the left edge.
constexpr double kLowestHz = 10.0;
// The design at about a point a pixel; the measurement at 24 an octave,
// each a run of its own.
constexpr int32_t kDesignPerOctave = 96;
constexpr int32_t kMeasuredPerOctave = 24;
// About the corner, by octaves of distance from it.
constexpr int32_t kDesignPerOctaveAboutCorner = 8;
constexpr int32_t kMeasuredPerOctaveAboutCorner = 2;

// "48 kHz", "44.1 kHz", "11.025 kHz".
std::string KilohertzText(int32_t sampleRate) {
  char text[32];
  std::snprintf(text, sizeof text, "%g kHz", sampleRate / 1000.0);
  return text;
}

// The sweep at the usual period, and the points about the corner at a
// period long enough to resolve them: a narrow peak's top and a notch's
// floor are measured where they are, not between two bins.
std::vector<MeasuredPoint> MeasureSweepAndCorner(const MeasuredFilter& module, int32_t sampleRate,
                                                 const DesignCorner& corner, double peakGainDb) {
  const std::vector<double> sweep = LogSpacedFrequencies(kLowestHz, sampleRate, kMeasuredPerOctave);
  const std::vector<double> near = AroundCorner(corner.frequencyHz, corner.widthHz, kLowestHz,
                                                sampleRate, kMeasuredPerOctaveAboutCorner);
  const int32_t fine = PeriodSecondsToResolve(corner.widthHz, sampleRate, kMeasuringPeriodSeconds);
  if (fine == kMeasuringPeriodSeconds) {
    return MeasureResponse(module, sampleRate, Merged(sweep, near), peakGainDb);
  }
  std::vector<MeasuredPoint> points = MeasureResponse(module, sampleRate, sweep, peakGainDb);
  const std::vector<MeasuredPoint> finer =
      MeasureResponse(module, sampleRate, near, peakGainDb, fine);
  // The finer measurement replaces the sweep's within its span.
  std::erase_if(points, [&](const MeasuredPoint& point) {
    return !finer.empty() && point.frequencyHz >= finer.front().frequencyHz &&
           point.frequencyHz <= finer.back().frequencyHz;
  });
  points.insert(points.end(), finer.begin(), finer.end());
  std::sort(points.begin(), points.end(), [](const MeasuredPoint& a, const MeasuredPoint& b) {
    return a.frequencyHz < b.frequencyHz;
  });
  return points;
}

// The module the request names, at a rate the plot takes; a UsageError
// otherwise.
plugin::DSPModule& ModuleToPlot(const PluginLibrary& library, const PlotRequest& request) {
  if (request.sampleRate < kLowestPlotRate || request.sampleRate > kHighestPlotRate) {
    throw UsageError("--rate: must be from " + std::to_string(kLowestPlotRate) + " to " +
                     std::to_string(kHighestPlotRate) + " Hz");
  }
  plugin::DSPModule* module = library.Module(request.moduleIndex);
  if (module == nullptr) {
    throw UsageError("MODULE: the library has no module " + std::to_string(request.moduleIndex));
  }
  return *module;
}

}  // namespace

ResponsePlot PlotOf(const PluginLibrary& library, const PlotRequest& request) {
  plugin::DSPModule& module = ModuleToPlot(library, request);
  const int32_t rate = request.sampleRate;
  RegistryOverlay overlay(request.overrides);
  library.Attach(module);
  InitModule(library, module, request.moduleIndex);
  // The warning and the design curve come from the design code built in:
  // the reference the loaded module's measured curve is held to.
  const auto warning = UnstableFilterWarning(request.moduleIndex, "the plot", rate);
  if (warning) Warn(*warning);
  const auto departure = QuantisedResponseWarning(request.moduleIndex, "the plot", rate);
  if (departure) Warn(*departure);

  const dsp::VariableFiltersParams params = LoadedParameters();
  const dsp::BiquadDesign design = DesignOf(request.moduleIndex, params, rate);
  const DesignCorner corner = CornerOf(request.moduleIndex, params);

  ResponsePlot plot;
  plot.title = Utf16ToUtf8(module.description) + ": " +
               DescribeParameters(request.moduleIndex, params) + " (fs = " +
               KilohertzText(rate) + ")";
  if (const auto reason = PassThroughReason(request.moduleIndex, params, rate)) {
    plot.note = "process passes the audio through: " + *reason;
  } else if (const auto note = QuantisedResponseNote(request.moduleIndex, params, rate)) {
    plot.note = *note;
  }
  plot.lowestHz = kLowestHz;
  plot.highestHz = rate / 2.0;
  plot.measured.label =
      request.pluginChosen ? "measured: process, 16-bit" : "measured: engine, 24-bit";
  plot.ideal.label = "ideal: double-precision design";
  plot.difference.label = "measured - ideal";

  plot.ideal.frequencyHz =
      Merged(LogSpacedFrequencies(kLowestHz, rate, kDesignPerOctave),
             AroundCorner(corner.frequencyHz, corner.widthHz, kLowestHz, rate,
                          kDesignPerOctaveAboutCorner));
  plot.ideal.dcDb = MagnitudeDb(design, 0.0, rate);
  double peakGainDb = std::max(0.0, plot.ideal.dcDb);
  for (const double frequency : plot.ideal.frequencyHz) {
    plot.ideal.magnitudeDb.push_back(MagnitudeDb(design, frequency, rate));
    peakGainDb = std::max(peakGainDb, plot.ideal.magnitudeDb.back());
  }

  // The engine built in at 24 bits, at the settings the library loaded; a
  // library --plugin names can be measured only through its 16-bit process.
  BuiltInEngine engine(request.moduleIndex, params);
  const MeasuredFilter filter = request.pluginChosen ? SixteenBitProcess(module, rate)
                                                     : TwentyFourBitPath(engine, rate);
  const std::vector<MeasuredPoint> points = MeasureSweepAndCorner(filter, rate, corner, peakGainDb);
  for (const MeasuredPoint& point : points) {
    plot.measured.frequencyHz.push_back(point.frequencyHz);
    plot.measured.magnitudeDb.push_back(point.magnitudeDb);
  }
  const double dc[] = {0.0};
  plot.measured.dcDb = MeasureResponse(filter, rate, dc, peakGainDb).front().magnitudeDb;
  // Where the design lies below the magnitude axis neither curve shows,
  // and the samples' bits measure a deep notch's floor, not the design's.
  const double shownDb = MagnitudeRange(plot).lowDb;
  for (const MeasuredPoint& point : points) {
    const double ideal = MagnitudeDb(design, point.frequencyHz, rate);
    plot.difference.frequencyHz.push_back(point.frequencyHz);
    plot.difference.magnitudeDb.push_back(ideal >= shownDb ? point.magnitudeDb - ideal : NAN);
  }
  return plot;
}

void PlotResponse(const PluginLibrary& library, const PlotRequest& request) {
  const std::string name = request.output.string();
  const std::optional<PlotFormat> format = PlotFormatOf(request.output);
  if (!format) {
    throw UsageError(name + ": unknown picture type '" + request.output.extension().string() +
                     "': use .png or .svg");
  }
  ModuleToPlot(library, request);
  OutputTarget target(request.output, false);
  const ResponsePlot plot = PlotOf(library, request);
  if (const int error = WriteResponsePlot(plot, *format, target.fd()); error != 0) {
    throw RuntimeFailure(name + ": cannot write: " + std::strerror(error));
  }
  target.Commit();
}

}  // namespace sonquet::host
