// The plot command: its measurement against the double-precision design,
// and the pictures it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "plot/module_design.h"
#include "plot/plot_frequencies.h"
#include "commands/plot_run.h"
#include "plugin/plugin_library.h"
#include "plot/response_measurement.h"
#include "plot/response_plot.h"
#include "sonquet/plugin/dsp_module.h"
#include "sonquet/settings/settings_store.h"
#include "temp_registry.h"

namespace sonquet::test {
namespace {

// The Q24 words stay within about 0.003 dB of the design at these points;
// a measurement must not add enough to reach this.
constexpr double kToleranceDb = 0.01;

struct MeasurementCase {
  const char* name;
  int32_t moduleIndex;
  int32_t sampleRate;
};

void PrintTo(const MeasurementCase& row, std::ostream* out) { *out << row.name; }

class ResponseMeasurement : public ::testing::TestWithParam<MeasurementCase> {
 protected:
  TempRegistry registry_;  // empty: the modules load their defaults
};

// 1/3-octave points from 20 Hz to below half the rate, each measured
// through the loaded library's process and compared with |H| of the design
// at the frequency it was measured at.
TEST_P(ResponseMeasurement, MatchesTheDesignAtDefaultSettings) {
  const MeasurementCase& row = GetParam();
  host::PluginLibrary library(SONQUET_LIBRARY_PATH);
  plugin::DSPModule* module = library.Module(row.moduleIndex);
  ASSERT_NE(module, nullptr);
  library.Attach(*module);
  host::InitModule(library, *module, row.moduleIndex);
  const dsp::BiquadDesign design =
      host::DesignOf(row.moduleIndex, host::LoadedParameters(), row.sampleRate);

  const std::vector<double> thirds = host::LogSpacedFrequencies(20.0, row.sampleRate, 3);
  const std::vector<host::MeasuredPoint> points =
      host::MeasureResponse(*module, row.sampleRate, thirds, 15.0);
  ASSERT_EQ(points.size(), thirds.size());
  double worst = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(thirds[i]);
    // Within half a measuring bin of the point asked for.
    EXPECT_LT(std::abs(points[i].frequencyHz - thirds[i]), 0.5);
    const double ideal = host::MagnitudeDb(design, points[i].frequencyHz, row.sampleRate);
    EXPECT_NEAR(points[i].magnitudeDb, ideal, kToleranceDb);
    worst = std::max(worst, std::abs(points[i].magnitudeDb - ideal));
  }
  RecordProperty("largest_difference_db", std::to_string(worst));
}

const MeasurementCase kMeasurementCases[] = {
    {"BassBoost48k", plugin::kBassBoostModuleIndex, 48000},
    {"BassBoost44k1", plugin::kBassBoostModuleIndex, 44100},
    {"VariableFilters48k", plugin::kVariableFiltersModuleIndex, 48000},
    {"VariableFilters44k1", plugin::kVariableFiltersModuleIndex, 44100},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResponseMeasurement, ::testing::ValuesIn(kMeasurementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every Variable Filters response, against its own kernel's five terms (a
// design leaves words at 0 that its kernel takes from others); points more
// than 40 dB down are left out, as 16 bits measure them coarsely.
TEST(ResponseMeasurementTypes, EveryResponseFollowsItsDesign) {
  constexpr int32_t kRate = 48000;
  for (int32_t type = 0; type < 8; ++type) {
    SCOPED_TRACE(type);
    TempRegistry registry;
    ASSERT_EQ(settings::WriteSetting(u"type", type), 0);
    ASSERT_EQ(settings::WriteSetting(u"frequency", 1000), 0);
    ASSERT_EQ(settings::WriteSetting(u"gain", 6), 0);
    ASSERT_EQ(settings::WriteSetting(u"q", 70), 0);
    host::PluginLibrary library(SONQUET_LIBRARY_PATH);
    plugin::DSPModule* module = library.Module(plugin::kVariableFiltersModuleIndex);
    library.Attach(*module);
    host::InitModule(library, *module, plugin::kVariableFiltersModuleIndex);
    const dsp::BiquadDesign design =
        host::DesignOf(plugin::kVariableFiltersModuleIndex, host::LoadedParameters(), kRate);
    const std::vector<double> thirds = host::LogSpacedFrequencies(20.0, kRate, 3);
    for (const host::MeasuredPoint& point :
         host::MeasureResponse(*module, kRate, thirds, 6.0)) {
      const double ideal = host::MagnitudeDb(design, point.frequencyHz, kRate);
      if (ideal < -40.0) continue;
      EXPECT_NEAR(point.magnitudeDb, ideal, kToleranceDb) << point.frequencyHz << " Hz";
    }
  }
}

// A response that amplifies far more than the level guess expects clips
// the first test signal: the measurement must notice and retry lower.
TEST(ResponseMeasurementLevel, RetriesBelowClippingWhenTheGainIsUnderestimated) {
  TempRegistry registry;
  ASSERT_EQ(settings::WriteSetting(u"gain", 40), 0);
  host::PluginLibrary library(SONQUET_LIBRARY_PATH);
  plugin::DSPModule* module = library.Module(plugin::kVariableFiltersModuleIndex);
  library.Attach(*module);
  host::InitModule(library, *module, plugin::kVariableFiltersModuleIndex);
  const std::vector<double> frequencies = {100.0, 1000.0, 10000.0};
  for (const host::MeasuredPoint& point : host::MeasureResponse(*module, 48000, frequencies, 0.0)) {
    EXPECT_NEAR(point.magnitudeDb, 40.0, kToleranceDb) << point.frequencyHz;
  }
}

// The gain of a sine at whole `frequencyHz` through the module's process,
// 16-bit in and out, by the direct DFT of one second of each once the filter
// has settled. Apart from the plot's own measurement on purpose.
double SineGainDb(plugin::DSPModule& module, int32_t sampleRate, int32_t frequencyHz,
                  double amplitude) {
  constexpr int32_t kSettlingSeconds = 2;
  constexpr int32_t kBlockFrames = 4096;
  const int64_t frames = int64_t{sampleRate} * (kSettlingSeconds + 1);
  std::vector<int16_t> input(static_cast<size_t>(frames));
  for (int64_t n = 0; n < frames; ++n) {
    // n f mod rate keeps the phase exact over the whole run.
    const double turns = static_cast<double>(n * frequencyHz % sampleRate) / sampleRate;
    input[static_cast<size_t>(n)] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * turns)));
  }
  std::vector<int16_t> output = input;
  for (size_t done = 0; done < output.size(); done += kBlockFrames) {
    const size_t count = std::min<size_t>(kBlockFrames, output.size() - done);
    module.process(output.data() + done, static_cast<int32_t>(count), 1, 16, sampleRate);
  }
  std::complex<double> sent, received;
  for (int64_t n = frames - sampleRate; n < frames; ++n) {
    const double turns = static_cast<double>(n * frequencyHz % sampleRate) / sampleRate;
    const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi * turns);
    sent += static_cast<double>(input[static_cast<size_t>(n)]) * turn;
    received += static_cast<double>(output[static_cast<size_t>(n)]) * turn;
  }
  return 20.0 * std::log10(std::abs(received) / std::abs(sent));
}

struct ExtremeCase {
  const char* name;
  const char* type;
  int32_t frequencyHz;
  int32_t gainDb;
  const char* q;
  int32_t sampleRate;
  bool peak;  // else a dip
};

void PrintTo(const ExtremeCase& row, std::ostream* out) { *out << row.name; }

class PlotExtreme : public ::testing::TestWithParam<ExtremeCase> {
 protected:
  TempRegistry registry_;
};

// Where a narrow response peaks or dips, both curves reach what a sine at
// f0 measures through process, within 0.1 dB, on the axis drawn.
TEST_P(PlotExtreme, ReachesWhatASineAtTheCentreMeasures) {
  const ExtremeCase& row = GetParam();
  host::PlotRequest request;
  request.moduleIndex = plugin::kVariableFiltersModuleIndex;
  request.sampleRate = row.sampleRate;
  request.overrides[settings::Setting::kType] =
      host::StoredFromText(settings::Setting::kType, row.type, "--type");
  request.overrides[settings::Setting::kFrequency] = row.frequencyHz;
  request.overrides[settings::Setting::kGain] = row.gainDb;
  request.overrides[settings::Setting::kQ] =
      host::StoredFromText(settings::Setting::kQ, row.q, "--q");
  host::PluginLibrary library(SONQUET_LIBRARY_PATH);
  const host::ResponsePlot plot = host::PlotOf(library, request);

  // The same settings from the store, for a sine of its own.
  for (const settings::Setting setting :
       {settings::Setting::kType, settings::Setting::kFrequency, settings::Setting::kGain,
        settings::Setting::kQ}) {
    const settings::SettingInfo& info = settings::kSettings[static_cast<size_t>(setting)];
    ASSERT_EQ(settings::WriteSetting(info.valueName, *request.overrides[setting]), 0);
  }
  plugin::DSPModule* module = library.Module(request.moduleIndex);
  library.Attach(*module);
  host::InitModule(library, *module, request.moduleIndex);
  // Half scale at the response's largest gain.
  const double amplitude = 16384.0 / std::pow(10.0, std::max(row.gainDb, 0) / 20.0);
  const double sineDb = SineGainDb(*module, row.sampleRate, row.frequencyHz, amplitude);

  const host::DbRange axis = host::MagnitudeRange(plot);
  const auto drawn = [&](double db) { return std::clamp(db, axis.lowDb, axis.highDb); };
  for (const host::PlotCurve* curve : {&plot.measured, &plot.ideal}) {
    SCOPED_TRACE(curve->label);
    ASSERT_FALSE(curve->magnitudeDb.empty());
    const auto [lowest, highest] =
        std::minmax_element(curve->magnitudeDb.begin(), curve->magnitudeDb.end());
    EXPECT_NEAR(drawn(row.peak ? *highest : *lowest), drawn(sineDb), 0.1)
        << "sine at " << row.frequencyHz << " Hz: " << sineDb << " dB; axis "
        << axis.lowDb << ".." << axis.highDb << " dB";
  }

  // Measured points within the -3 dB band: of the peak, below its top; of
  // the notch, below the level around it.
  const std::vector<double>& ideal = plot.ideal.magnitudeDb;
  const double edgeDb = row.peak ? *std::max_element(ideal.begin(), ideal.end()) - 3.0
                                 : row.gainDb - 3.0;
  const dsp::BiquadDesign design =
      host::DesignOf(request.moduleIndex, host::LoadedParameters(), row.sampleRate);
  const auto inBand = std::count_if(
      plot.measured.frequencyHz.begin(), plot.measured.frequencyHz.end(), [&](double hz) {
        const double db = host::MagnitudeDb(design, hz, row.sampleRate);
        return row.peak ? db >= edgeDb : db <= edgeDb;
      });
  EXPECT_GE(inBand, 5);
}

// Low rates: short periods, quick in unoptimised builds; the widths are
// what the sweep's 24 points an octave step over all the same.
const ExtremeCase kExtremeCases[] = {
    {"PeakQ30At8k", "peaking", 1000, 12, "30", 8000, true},
    {"PeakQ30At11k025", "peaking", 1000, 12, "30", 11025, true},
    {"NotchQ5At8k", "notch", 3000, 15, "5", 8000, false},
    {"NotchQ5At11k025", "notch", 3000, 15, "5", 11025, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlotExtreme, ::testing::ValuesIn(kExtremeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The plot measures the engine's 24-bit path, where the output's rounding
// is 256 times finer than the 16-bit process's; a library --plugin names is
// measured through its 16-bit process, as the labels say.
TEST(PlotWidth, MeasuresTheTwentyFourBitPathUnlessALibraryIsNamed) {
  TempRegistry registry;
  host::PlotRequest request;
  request.moduleIndex = plugin::kVariableFiltersModuleIndex;
  request.sampleRate = 8000;
  request.overrides[settings::Setting::kType] = 7;
  request.overrides[settings::Setting::kFrequency] = 1000;
  request.overrides[settings::Setting::kGain] = -30;
  request.overrides[settings::Setting::kQ] = 200;
  host::PluginLibrary library(SONQUET_LIBRARY_PATH);
  double worst[2] = {0.0, 0.0};
  for (const bool pluginChosen : {false, true}) {
    request.pluginChosen = pluginChosen;
    const host::ResponsePlot plot = host::PlotOf(library, request);
    EXPECT_EQ(plot.measured.label,
              pluginChosen ? "measured: process, 16-bit" : "measured: engine, 24-bit");
    for (const double db : plot.difference.magnitudeDb) {
      if (!std::isnan(db)) worst[pluginChosen] = std::max(worst[pluginChosen], std::abs(db));
    }
  }
  RecordProperty("largest_difference_db_24", std::to_string(worst[0]));
  RecordProperty("largest_difference_db_16", std::to_string(worst[1]));
  // Through a dip 30 dB deep the 16-bit rounding shows; the 24-bit not.
  EXPECT_LT(worst[0], 1e-4);
  EXPECT_GT(worst[1], 1e-4);
}

// A design the module cannot run passes the audio through: the picture
// says why beside its flat measured curve, as the warning does.
TEST(PlotPassThrough, ThePictureSaysWhyTheAudioPassesThrough) {
  TempRegistry registry;
  host::PlotRequest request;
  request.moduleIndex = plugin::kBassBoostModuleIndex;
  request.sampleRate = 8000;
  request.overrides[settings::Setting::kFrequency] = 5000;
  host::PluginLibrary library(SONQUET_LIBRARY_PATH);
  const host::ResponsePlot plot = host::PlotOf(library, request);
  EXPECT_EQ(plot.note,
            "process passes the audio through: frequency 5000 Hz is at or above half the sample "
            "rate (8000 Hz)");
  for (const double db : plot.measured.magnitudeDb) EXPECT_NEAR(db, 0.0, 0.01);

  request.overrides[settings::Setting::kFrequency] = 1000;
  EXPECT_EQ(host::PlotOf(library, request).note, "");
}

// A level beyond the words' range: b0 held at 128 (42.14 dB) where the
// design asks for 50 dB. The picture says so under its title, the
// difference panel shows all of it, and the axis reaches 10 Hz with both
// curves' values at 0 Hz beside it.
TEST(PlotDeparture, ThePictureShowsWhereTheWordsDepartFromTheDesign) {
  TempRegistry registry;
  host::PlotRequest request;
  request.moduleIndex = plugin::kVariableFiltersModuleIndex;
  request.sampleRate = 8000;
  request.overrides[settings::Setting::kType] = 0;
  request.overrides[settings::Setting::kGain] = 50;
  host::PluginLibrary library(SONQUET_LIBRARY_PATH);
  const host::ResponsePlot plot = host::PlotOf(library, request);
  EXPECT_EQ(plot.note,
            "the Q24 coefficients at the sample rate (8000 Hz) depart from the design by -7.86 dB "
            "at 20 Hz (42.14 dB, not 50.00 dB): the output follows the coefficients");
  const double heldDb = 20.0 * std::log10(INT32_MAX / 16777216.0);
  ASSERT_FALSE(plot.difference.magnitudeDb.empty());
  for (const double db : plot.difference.magnitudeDb) EXPECT_NEAR(db, heldDb - 50.0, 0.01);
  EXPECT_EQ(host::DifferenceSpanDb(plot.difference), 10.0);

  EXPECT_EQ(plot.lowestHz, 10.0);
  EXPECT_EQ(plot.ideal.frequencyHz.front(), 10.0);
  EXPECT_NEAR(plot.measured.frequencyHz.front(), 10.0, 0.25);
  EXPECT_EQ(plot.ideal.dcDb, 50.0);
  EXPECT_NEAR(plot.measured.dcDb, heldDb, 0.01);
  EXPECT_TRUE(std::isnan(plot.difference.dcDb));
}

// The difference panel spans +-the first of 0.01, 0.02, 0.05 ... 200 dB
// that holds every finite difference; one of no level at all (a silent
// output) takes the widest.
TEST(PlotDifferenceSpan, ScalesToTheLargestDifference) {
  struct SpanCase {
    std::vector<double> differencesDb;
    double spanDb;
  };
  const SpanCase cases[] = {
      {{}, 0.01},
      {{NAN, NAN}, 0.01},
      {{0.003, -0.004}, 0.01},
      {{0.02, -0.011}, 0.02},
      {{-0.4, 0.2, NAN}, 0.5},
      {{0.3, -1.5}, 2},
      {{-7.86}, 10},
      {{12.0, -30.0}, 50},
      {{94.0}, 100},
      {{-150.0}, 200},
      {{1000.0}, 200},
      {{0.003, -INFINITY}, 200},
  };
  for (const SpanCase& c : cases) {
    host::PlotCurve difference;
    difference.magnitudeDb = c.differencesDb;
    difference.frequencyHz.assign(c.differencesDb.size(), 1000.0);
    EXPECT_EQ(host::DifferenceSpanDb(difference), c.spanDb)
        << testing::PrintToString(c.differencesDb);
  }
}

class HostPlot : public HostTest {};

// The plot warns as process does, naming the plot rather than a file.
TEST_F(HostPlot, WarnsWhereTheQ24CoefficientsDepartFromTheDesign) {
  const HostRun run = Run({"plot", "variable-filters", At("level.png"), "--type",
                           "global-preamp", "--gain", "50", "--rate", "8000"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err,
            "sonquet-host: warning: the plot: the Q24 coefficients at the sample rate (8000 Hz) "
            "depart from the design by -7.86 dB at 20 Hz (42.14 dB, not 50.00 dB): the output "
            "follows the coefficients\n");
  EXPECT_TRUE(std::filesystem::exists(work() / "level.png"));
}

TEST_F(HostPlot, WritesAPngAndAnSvgWithTheSettingsInTheTitle) {
  // Low rates: a short period, so the test stays quick in unoptimised builds.
  const HostRun png =
      Run({"plot", "bass-boost", At("boost.png"), "--frequency", "80", "--rate", "8000"});
  ASSERT_EQ(png.exitStatus, 0) << png.err;
  EXPECT_EQ(png.err, "");
  const std::string pngBytes = FileText(work() / "boost.png");
  ASSERT_GT(pngBytes.size(), 24u);
  EXPECT_EQ(pngBytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR: width and height, big-endian, at bytes 16 and 20.
  const auto word = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(pngBytes[at + i]);
    return value;
  };
  EXPECT_EQ(pngBytes.substr(12, 4), "IHDR");
  EXPECT_GE(word(16), 640u);
  EXPECT_GE(word(20), 400u);

  const HostRun svg = Run({"plot", "variable-filters", At("filter.svg"), "--type", "lowpass",
                           "--frequency", "2k", "--gain", "0", "--rate", "11025"});
  ASSERT_EQ(svg.exitStatus, 0) << svg.err;
  const std::string svgText = FileText(work() / "filter.svg");
  EXPECT_EQ(svgText.rfind("<?xml", 0), 0u) << svgText.substr(0, 80);
  EXPECT_NE(svgText.find("<svg"), std::string::npos);
  EXPECT_NE(svgText.find("</svg>"), std::string::npos);
  EXPECT_NE(svgText.find("<title>Variable Filters: lowpass, 2000 Hz, 0 dB, Q 1.00 (fs = 11.025 kHz)"
                         "</title>"),
            std::string::npos);
  // Nothing but the two pictures: no temporary file left, the store untouched.
  EXPECT_EQ(WorkFiles(), (std::set<std::string>{"boost.png", "filter.svg"}));
  EXPECT_FALSE(std::filesystem::exists(store()));
}

}  // namespace
}  // namespace sonquet::test
