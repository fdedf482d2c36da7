/*
 * Loads the LADSPA library with dlopen and reaches it only through the descriptors returned by
 * ladspa_descriptor, as a host would. The fixture opens the library afresh for each test and
 * closes it afterwards. The tests check the exported symbols, the four descriptors' labels, port
 * counts and consecutive unique IDs, and the refusal of unusable rates. They also check redesign
 * when controls change between runs, the lowest Q bound, and bit-identical output in every
 * floating-point state. Outputs are compared at 24-bit integer scale against references built by
 * the test helpers.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ladspa.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "exported_symbols.h"
#include "floating_point_state.h"
#include "plugin_reference.h"
#include "signals.h"
#include "sonquet/dsp/variable_filters.h"

// sonquet-ladspa.so as a host sees it: loaded with dlopen, driven only
// through its descriptors.

namespace sonquet {
namespace {

class LadspaPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than mid-run;
    // RTLD_LOCAL keeps the library's symbols out of later lookups.
    library_ = dlopen(SONQUET_LADSPA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    descriptorAt_ = reinterpret_cast<LADSPA_Descriptor_Function>(
        dlsym(library_, "ladspa_descriptor"));
    ASSERT_NE(descriptorAt_, nullptr);
  }
  void TearDown() override {
    // SetUp's assertion may stop before dlopen succeeds, so only a non-null handle is closed.
    if (library_ != nullptr) dlclose(library_);
  }

  void* library_ = nullptr;
  LADSPA_Descriptor_Function descriptorAt_ = nullptr;
};

TEST(LadspaLibraryTest, ExportsOnlyTheDescriptorFunction) {
  const auto symbols = test::ExportedSymbols(SONQUET_LADSPA_LIBRARY);
  ASSERT_TRUE(symbols.has_value());
  // ladspa_descriptor must be the one and only export.
  EXPECT_EQ(*symbols, std::vector<std::string>{"ladspa_descriptor"});
}

// Indices 0 to 3 return descriptors in this order, with unique IDs counting up from index 0's.
// Index 4 must return null, which is how a host finds the end of the list.
TEST_F(LadspaPluginTest, ListsTheFourPlugInsWithTheirPorts) {
  const struct {
    const char* label;
    unsigned long ports;
  } expected[] = {
      {"sonquet_bass_boost_mono", 4},
      {"sonquet_bass_boost_stereo", 6},
      {"sonquet_variable_filters_mono", 6},
      {"sonquet_variable_filters_stereo", 8},
  };
  for (unsigned long i = 0; i < std::size(expected); ++i) {
    const LADSPA_Descriptor* descriptor = descriptorAt_(i);
    ASSERT_NE(descriptor, nullptr) << i;
    EXPECT_EQ(std::string(descriptor->Label), expected[i].label);
    EXPECT_EQ(descriptor->PortCount, expected[i].ports);
    EXPECT_EQ(descriptor->UniqueID, descriptorAt_(0)->UniqueID + i);
  }
  EXPECT_EQ(descriptorAt_(std::size(expected)), nullptr);
}

TEST_F(LadspaPluginTest, RefusesRatesTheEngineCannotRunAt) {
  const LADSPA_Descriptor* descriptor = descriptorAt_(0);
  // A rate of 0 and 2^31, which is beyond int32_t, must both make instantiate return null.
  EXPECT_EQ(descriptor->instantiate(descriptor, 0), nullptr);
  EXPECT_EQ(descriptor->instantiate(descriptor, 1ul << 31), nullptr);
}

// Variable Filters mono, in place, with its controls moved between runs:
// each run designs from the controls it finds, the histories running on;
// a NaN control runs at the port's default.
TEST_F(LadspaPluginTest, AMovedControlRedesignsAtTheNextRun) {
  constexpr int32_t kRate = 48000;
  constexpr int32_t kPiece = 1500;
  const LADSPA_Descriptor* descriptor = descriptorAt_(2);
  LADSPA_Handle instance = descriptor->instantiate(descriptor, kRate);
  ASSERT_NE(instance, nullptr);

  const std::vector<int16_t> noise = test::Noise(3 * kPiece, 3);
  std::vector<float> samples = test::FloatsOf(noise);
  float frequency = 0;
  float gain = 0;
  float type = 0;
  float q = 0;
  float* controls[] = {&frequency, &gain, &type, &q};
  // Control ports 2 to 5 are connected once to these locals; assigning the locals before each run
  // is what moves the controls.
  for (unsigned long port = 0; port < 4; ++port) descriptor->connect_port(instance, 2 + port, controls[port]);

  // What the reference expects for each piece: the third piece's NaN Q appears here as 1.0, the
  // port's default.
  const std::vector<dsp::VariableFiltersParams> settings = {
      {800, 9, 3, 2.0}, {5000, -12, 2, 0.7}, {60, 12, 7, 1.0}};
  const float controlValues[][4] = {{800, 9, 3, 2}, {5000, -12, 2, 0.7f}, {60, 12, 7, NAN}};
  for (int32_t piece = 0; piece < 3; ++piece) {
    frequency = controlValues[piece][0];
    gain = controlValues[piece][1];
    type = controlValues[piece][2];
    q = controlValues[piece][3];
    float* data = samples.data() + piece * kPiece;
    // Input and output share one buffer, the in-place case, and both are pointed at the next
    // 1500-frame slice before each run.
    descriptor->connect_port(instance, 0, data);
    descriptor->connect_port(instance, 1, data);
    descriptor->run(instance, kPiece);
  }
  descriptor->cleanup(instance);

  // VariableFiltersPieces renders each piece with its own settings while the histories carry on,
  // as one continuous instance must.
  EXPECT_EQ(test::Pcm24Of(samples), test::VariableFiltersPieces(noise, settings, kPiece, kRate));
}

// A host that sets Q to the port's lower bound gets that Q's filter, not the
// Q 1 the design falls back to below 0.1 (10 stored hundredths load as
// 0.099999994).
TEST_F(LadspaPluginTest, TheLowestQDesignsAsTheQItNames) {
  constexpr int32_t kRate = 48000;
  constexpr unsigned long kQPort = 5;
  const LADSPA_Descriptor* descriptor = descriptorAt_(2);
  ASSERT_EQ(std::string(descriptor->PortNames[kQPort]), "Q");
  const LADSPA_Data lowest = descriptor->PortRangeHints[kQPort].LowerBound;
  // Exact float equality, so the bound must be stored as the float nearest 0.11.
  EXPECT_EQ(lowest, 0.11f);

  LADSPA_Handle instance = descriptor->instantiate(descriptor, kRate);
  ASSERT_NE(instance, nullptr);
  const std::vector<int16_t> noise = test::Noise(4000, 5);
  std::vector<float> samples = test::FloatsOf(noise);
  float controls[] = {1000, 6, 7, lowest};  // peaking, where Q shapes everything
  for (unsigned long port = 0; port < 4; ++port) {
    descriptor->connect_port(instance, 2 + port, &controls[port]);
  }
  descriptor->connect_port(instance, 0, samples.data());
  descriptor->connect_port(instance, 1, samples.data());
  descriptor->run(instance, samples.size());
  descriptor->cleanup(instance);

  const std::vector<int32_t> reference = test::PeakingAt(noise, test::kLowestLoadedQ, kRate);
  // This guards the equality below: the two Q values must differ on this noise, or the fallback to
  // Q 1 could pass unnoticed.
  ASSERT_NE(reference, test::PeakingAt(noise, 1.0, kRate));
  EXPECT_EQ(test::Pcm24Of(samples), reference);
}

// Hosts run plug-ins in whatever floating-point state they keep. Every
// plug-in, from instantiate to cleanup, must give in each state the
// integers of the engine's 24-bit path on what nearbyint makes of every
// kind of input in the default state.
TEST_F(LadspaPluginTest, EveryFloatingPointStateGivesTheSameSamples) {
  constexpr int32_t kRate = 44100;
  // Each plug-in's expected integers are computed once, then every state runs a fresh instance
  // against them.
  for (test::ControlledPlugin plugin : test::ControlledPlugins()) {
    const LADSPA_Descriptor* descriptor = descriptorAt_(plugin.index);
    const std::vector<std::vector<float>> input = test::AwkwardChannels(plugin.channels);
    const std::vector<int32_t> expected = test::ExpectedRun(plugin, input, kRate);
    const auto channels = static_cast<unsigned long>(plugin.channels);
    for (const test::FloatingPointState& state : test::FloatingPointStates()) {
      std::vector<std::vector<float>> output(channels, std::vector<float>(input[0].size()));
      {
        // The block bounds the state's lifetime to instantiate through cleanup, so building the
        // output vectors and the comparison happen outside it.
        const test::ScopedFloatingPointState scoped(state);
        ASSERT_TRUE(scoped.applied()) << test::Describe(state);
        LADSPA_Handle instance = descriptor->instantiate(descriptor, kRate);
        ASSERT_NE(instance, nullptr);
        for (unsigned long c = 0; c < channels; ++c) {
          // Inputs are ports 0 to channels-1 and outputs follow, with controls from 2 × channels
          // on. const_cast is needed because connect_port takes a non-const pointer.
          descriptor->connect_port(instance, c, const_cast<float*>(input[c].data()));
          descriptor->connect_port(instance, channels + c, output[c].data());
        }
        for (unsigned long i = 0; i < plugin.controls.size(); ++i) {
          descriptor->connect_port(instance, 2 * channels + i, &plugin.controls[i]);
        }
        descriptor->run(instance, input[0].size());
        descriptor->cleanup(instance);
      }
      EXPECT_EQ(test::Interleaved24(output), expected)
          << descriptor->Label << ", " << test::Describe(state);
    }
  }
}

}  // namespace
}  // namespace sonquet
