// The plot command: its measurement against the double-precision design,
// and the pictures it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "host_fixture.h"
#include "module_design.h"
#include "plugin_library.h"
#include "response_measurement.h"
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

class HostPlot : public HostTest {};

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
  EXPECT_NE(svgText.find("<title>Variable Filters: lowpass, 2000 Hz, 0 dB, Q 1.00 at 11025 Hz"
                         "</title>"),
            std::string::npos);
  // Nothing but the two pictures: no temporary file left, the store untouched.
  EXPECT_EQ(WorkFiles(), (std::set<std::string>{"boost.png", "filter.svg"}));
  EXPECT_FALSE(std::filesystem::exists(store()));
}

}  // namespace
}  // namespace sonquet::test
