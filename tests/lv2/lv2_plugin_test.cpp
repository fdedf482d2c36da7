#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "exported_symbols.h"
#include "floating_point_state.h"
#include "plugin_reference.h"
#include "signals.h"
#include "sonquet/dsp/variable_filters.h"

// The bundle's sonquet.so as an LV2 host sees it: loaded with dlopen,
// driven only through its descriptors.

namespace sonquet {
namespace {

using DescriptorFunction = const LV2_Descriptor* (*)(uint32_t);

class Lv2PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(SONQUET_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    descriptorAt_ = reinterpret_cast<DescriptorFunction>(dlsym(library_, "lv2_descriptor"));
    ASSERT_NE(descriptorAt_, nullptr);
  }
  void TearDown() override {
    if (library_ != nullptr) dlclose(library_);
  }

  void* library_ = nullptr;
  DescriptorFunction descriptorAt_ = nullptr;
};

TEST(Lv2LibraryTest, ExportsOnlyTheDescriptorFunction) {
  const auto symbols = test::ExportedSymbols(SONQUET_LV2_LIBRARY);
  ASSERT_TRUE(symbols.has_value());
  EXPECT_EQ(*symbols, std::vector<std::string>{"lv2_descriptor"});
}

TEST_F(Lv2PluginTest, ListsTheFourPlugInsByTheirStableUris) {
  const char* expected[] = {"urn:sonquet:bass-boost-mono", "urn:sonquet:bass-boost-stereo",
                            "urn:sonquet:variable-filters-mono",
                            "urn:sonquet:variable-filters-stereo"};
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    const LV2_Descriptor* descriptor = descriptorAt_(i);
    ASSERT_NE(descriptor, nullptr) << i;
    EXPECT_EQ(std::string(descriptor->URI), expected[i]);
  }
  EXPECT_EQ(descriptorAt_(std::size(expected)), nullptr);
}

// Rates arrive as doubles: none of these may reach the engine, nor an
// out-of-range conversion to int.
TEST_F(Lv2PluginTest, RefusesRatesTheEngineCannotRunAt) {
  const LV2_Descriptor* descriptor = descriptorAt_(0);
  const double rates[] = {0.0, -48000.0, 0.4, 2147483648.0,
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double rate : rates) {
    EXPECT_EQ(descriptor->instantiate(descriptor, rate, "", nullptr), nullptr) << rate;
  }
}

// Variable Filters mono, in place, with its controls moved between runs:
// each run designs from the controls it finds, the histories running on;
// a NaN control runs at the port's default.
TEST_F(Lv2PluginTest, AMovedControlRedesignsAtTheNextRun) {
  constexpr int32_t kRate = 48000;
  constexpr int32_t kPiece = 1500;
  const LV2_Descriptor* descriptor = descriptorAt_(2);
  LV2_Handle instance = descriptor->instantiate(descriptor, kRate, "", nullptr);
  ASSERT_NE(instance, nullptr);

  const std::vector<int16_t> noise = test::Noise(3 * kPiece, 3);
  std::vector<float> samples = test::FloatsOf(noise);
  float controls[4] = {};
  for (uint32_t port = 0; port < 4; ++port) descriptor->connect_port(instance, 2 + port, &controls[port]);

  const std::vector<dsp::VariableFiltersParams> settings = {
      {800, 9, 3, 2.0}, {5000, -12, 2, 0.7}, {60, 12, 7, 1.0}};
  const float controlValues[][4] = {{800, 9, 3, 2}, {5000, -12, 2, 0.7f}, {60, 12, 7, NAN}};
  for (int32_t piece = 0; piece < 3; ++piece) {
    for (int control = 0; control < 4; ++control) controls[control] = controlValues[piece][control];
    float* data = samples.data() + piece * kPiece;
    descriptor->connect_port(instance, 0, data);
    descriptor->connect_port(instance, 1, data);
    descriptor->run(instance, kPiece);
  }
  descriptor->cleanup(instance);

  EXPECT_EQ(test::Pcm24Of(samples), test::VariableFiltersPieces(noise, settings, kPiece, kRate));
}

// The shipped sonquet.ttl.
std::string Description() {
  std::ifstream ttl(SONQUET_LV2_BUNDLE "/sonquet.ttl");
  return std::string((std::istreambuf_iterator<char>(ttl)), std::istreambuf_iterator<char>());
}

// Each control port's lv2:default in the description of `uri`, by symbol.
std::map<std::string, double> Lv2Defaults(const std::string& uri) {
  const std::string text = Description();
  std::map<std::string, double> defaults;
  const size_t begin = text.find("<" + uri + ">");
  const size_t end = text.find("\n<", begin + 1);
  for (size_t at = text.find("lv2:ControlPort", begin); at < end;
       at = text.find("lv2:ControlPort", at + 1)) {
    const size_t symbol = text.find("lv2:symbol \"", at) + 12;
    const size_t byDefault = text.find("lv2:default ", at) + 12;
    defaults[text.substr(symbol, text.find('"', symbol) - symbol)] =
        std::stod(text.substr(byDefault));
  }
  return defaults;
}

// The value a LADSPA default hint names, NaN for one that names none here.
double LadspaDefault(LADSPA_PortRangeHintDescriptor hint) {
  switch (hint & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_0:
      return 0;
    case LADSPA_HINT_DEFAULT_1:
      return 1;
    case LADSPA_HINT_DEFAULT_100:
      return 100;
    case LADSPA_HINT_DEFAULT_440:
      return 440;
  }
  return NAN;
}

// One set of defaults in both formats, flat at unity gain: what the LADSPA
// hints name, the .ttl states and a plug-in runs with its controls at NaN.
TEST_F(Lv2PluginTest, BothFormatsStartAtTheSameFlatDefaults) {
  void* ladspa = dlopen(SONQUET_LADSPA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(ladspa, nullptr) << dlerror();
  const auto ladspaAt =
      reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(ladspa, "ladspa_descriptor"));
  const std::map<std::string, double> expected = {
      {"frequency", 100}, {"gain", 0}, {"type", 0}, {"q", 1}};
  for (uint32_t plugin = 0; plugin < 4; ++plugin) {
    const LV2_Descriptor* lv2 = descriptorAt_(plugin);
    const LADSPA_Descriptor* descriptor = ladspaAt(plugin);
    std::map<std::string, double> fromHints;
    const unsigned long channels = plugin % 2 == 0 ? 1 : 2;
    const char* symbols[] = {"frequency", "gain", "type", "q"};
    for (unsigned long port = 2 * channels; port < descriptor->PortCount; ++port) {
      fromHints[symbols[port - 2 * channels]] =
          LadspaDefault(descriptor->PortRangeHints[port].HintDescriptor);
    }
    const std::map<std::string, double> fromTtl = Lv2Defaults(lv2->URI);
    EXPECT_EQ(fromTtl, fromHints) << lv2->URI;
    for (const auto& [symbol, value] : fromTtl) EXPECT_EQ(value, expected.at(symbol)) << symbol;
  }
  dlclose(ladspa);

  // Variable Filters with every control NaN passes a -6 dBFS signal as it
  // came: a flat unity gain.
  const LV2_Descriptor* descriptor = descriptorAt_(2);
  LV2_Handle instance = descriptor->instantiate(descriptor, 48000, "", nullptr);
  ASSERT_NE(instance, nullptr);
  std::vector<float> samples(2000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 2 == 0 ? 0.5f : -0.5f);
  const std::vector<float> input = samples;
  float controls[4] = {NAN, NAN, NAN, NAN};
  for (uint32_t port = 0; port < 4; ++port) descriptor->connect_port(instance, 2 + port, &controls[port]);
  descriptor->connect_port(instance, 0, samples.data());
  descriptor->connect_port(instance, 1, samples.data());
  descriptor->run(instance, static_cast<uint32_t>(samples.size()));
  descriptor->cleanup(instance);
  EXPECT_EQ(samples, input);
}

// The q port's lv2:minimum as the bundle ships it.
double ShippedLowestQ() {
  std::ifstream ttl(SONQUET_LV2_BUNDLE "/sonquet.ttl");
  const std::string text((std::istreambuf_iterator<char>(ttl)), std::istreambuf_iterator<char>());
  const size_t port = text.find("lv2:symbol \"q\"");
  const size_t minimum = text.find("lv2:minimum ", port);
  if (port == std::string::npos || minimum == std::string::npos) return NAN;
  return std::stod(text.substr(minimum + 12));
}

// A host that sets Q to the port's minimum gets that Q's filter, not the
// Q 1 the design falls back to below 0.1 (10 stored hundredths load as
// 0.099999994).
TEST_F(Lv2PluginTest, TheLowestQDesignsAsTheQItNames) {
  constexpr int32_t kRate = 48000;
  const double lowest = ShippedLowestQ();
  EXPECT_EQ(lowest, 0.11);
  const LV2_Descriptor* descriptor = descriptorAt_(2);
  LV2_Handle instance = descriptor->instantiate(descriptor, kRate, "", nullptr);
  ASSERT_NE(instance, nullptr);
  const std::vector<int16_t> noise = test::Noise(4000, 5);
  std::vector<float> samples = test::FloatsOf(noise);
  float controls[] = {1000, 6, 7, static_cast<float>(lowest)};  // peaking: Q shapes everything
  for (uint32_t port = 0; port < 4; ++port) descriptor->connect_port(instance, 2 + port, &controls[port]);
  descriptor->connect_port(instance, 0, samples.data());
  descriptor->connect_port(instance, 1, samples.data());
  descriptor->run(instance, static_cast<uint32_t>(samples.size()));
  descriptor->cleanup(instance);

  const std::vector<int32_t> reference = test::PeakingAt(noise, test::kLowestLoadedQ, kRate);
  ASSERT_NE(reference, test::PeakingAt(noise, 1.0, kRate));
  EXPECT_EQ(test::Pcm24Of(samples), reference);
}

// Hosts run plug-ins in whatever floating-point state they keep. Every
// plug-in, from instantiate to cleanup, must give in each state the
// integers of the engine's 24-bit path on what nearbyint makes of every
// kind of input in the default state.
TEST_F(Lv2PluginTest, EveryFloatingPointStateGivesTheSameSamples) {
  constexpr int32_t kRate = 44100;
  for (test::ControlledPlugin plugin : test::ControlledPlugins()) {
    const LV2_Descriptor* descriptor = descriptorAt_(plugin.index);
    const std::vector<std::vector<float>> input = test::AwkwardChannels(plugin.channels);
    const std::vector<int32_t> expected = test::ExpectedRun(plugin, input, kRate);
    const auto channels = static_cast<uint32_t>(plugin.channels);
    for (const test::FloatingPointState& state : test::FloatingPointStates()) {
      std::vector<std::vector<float>> output(channels, std::vector<float>(input[0].size()));
      {
        const test::ScopedFloatingPointState scoped(state);
        ASSERT_TRUE(scoped.applied()) << test::Describe(state);
        LV2_Handle instance = descriptor->instantiate(descriptor, kRate, "", nullptr);
        ASSERT_NE(instance, nullptr);
        for (uint32_t c = 0; c < channels; ++c) {
          descriptor->connect_port(instance, c, const_cast<float*>(input[c].data()));
          descriptor->connect_port(instance, channels + c, output[c].data());
        }
        for (uint32_t i = 0; i < plugin.controls.size(); ++i) {
          descriptor->connect_port(instance, 2 * channels + i, &plugin.controls[i]);
        }
        descriptor->run(instance, static_cast<uint32_t>(input[0].size()));
        descriptor->cleanup(instance);
      }
      EXPECT_EQ(test::Interleaved24(output), expected)
          << descriptor->URI << ", " << test::Describe(state);
    }
  }
}

}  // namespace
}  // namespace sonquet
