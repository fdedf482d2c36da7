/*
 * Checks the two module descriptors that OrvennaGetDSPModule hands out. It covers which indices
 * reach them, the fields they hold, how init loads and quit saves the shared parameters through
 * the settings store, and that process picks up parameter changes at each call. The fixture resets
 * the library's state before each test. It also holds a test::TempRegistry for as long as each
 * test runs.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "load_time_state.h"
#include "sonquet/adapters/effect_settings.h"
#include "sonquet/plugin/entry_point.h"
#include "sonquet/plugin/library_state.h"
#include "sonquet/settings/settings_store.h"
#include "temp_registry.h"

namespace sonquet::plugin {
namespace {

class PluginTest : public testing::Test {
 protected:
  // The descriptors and LibraryParams are library-wide, so without this reset one test's init
  // calls or writes would change what the next one sees.
  void SetUp() override { ResetToLoadTimeState(); }
  test::TempRegistry registry_;
};

TEST_F(PluginTest, EntryPointMapsOnlyIndicesZeroAndOne) {
  DSPModule* boost = OrvennaGetDSPModule(0, 0);
  DSPModule* filters = OrvennaGetDSPModule(0, 1);
  ASSERT_NE(boost, nullptr);
  ASSERT_NE(filters, nullptr);
  EXPECT_NE(boost, filters);
  // The first argument is ignored for both valid indices, even at -1 and INT32_MAX.
  for (int32_t reserved : {0, 1, -1, INT32_MAX}) {
    EXPECT_EQ(OrvennaGetDSPModule(reserved, 0), boost);
    EXPECT_EQ(OrvennaGetDSPModule(reserved, 1), filters);
  }
  // Every index other than 0 and 1 gives null, including both int32 extremes.
  for (int32_t index : {2, -1, INT32_MAX, INT32_MIN}) EXPECT_EQ(OrvennaGetDSPModule(0, index), nullptr);
}

TEST_F(PluginTest, DescriptorsHoldTheirFields) {
  const DSPModule& boost = *OrvennaGetDSPModule(0, 0);
  const DSPModule& filters = *OrvennaGetDSPModule(0, 1);
  for (const DSPModule* m : {&boost, &filters}) {
    EXPECT_EQ(m->interfaceVersion, 0x00010001u);
    EXPECT_EQ(m->reservedSlot, nullptr);
    EXPECT_NE(m->showAbout, nullptr);
    EXPECT_NE(m->init, nullptr);
    EXPECT_NE(m->process, nullptr);
  }
  EXPECT_EQ(std::u16string(boost.description), u"Bass Boost");
  EXPECT_EQ(std::u16string(filters.description), u"Variable Filters");
  EXPECT_EQ(boost.dialogResourceId, 101);
  EXPECT_EQ(filters.dialogResourceId, 102);
  // Quit and passCount are shared by both modules, while init and process are each module's own.
  EXPECT_EQ(boost.quit, filters.quit);
  EXPECT_EQ(boost.passCount, filters.passCount);
  EXPECT_NE(boost.init, filters.init);
  EXPECT_NE(boost.process, filters.process);
  EXPECT_EQ(boost.privateData, nullptr);
  // Filters' privateData is the address of the shared q, so a host writing a double there sets the
  // q used by later calls; boost carries none.
  EXPECT_EQ(filters.privateData, static_cast<void*>(&LibraryParams().q));
  // passCount returns its argument unchanged, even for 0 and -1.
  for (int32_t passes : {0, -1, 576}) EXPECT_EQ(boost.passCount(passes), passes);
}

// The host's module help and the LADSPA and LV2 names come from the effects
// table: it must name the library's modules, in index order.
TEST_F(PluginTest, TheEffectsTableNamesTheModulesInOrder) {
  // Each table entry's name must equal the description of the module at the same index. The null
  // lookup after the loop makes the table and the module list the same length.
  for (size_t i = 0; i < adapters::kEffects.size(); ++i) {
    const DSPModule* module = OrvennaGetDSPModule(0, static_cast<int32_t>(i));
    ASSERT_NE(module, nullptr) << i;
    const std::string name = adapters::kEffects[i].name;
    EXPECT_EQ(std::u16string(module->description), std::u16string(name.begin(), name.end()));
  }
  EXPECT_EQ(OrvennaGetDSPModule(0, static_cast<int32_t>(adapters::kEffects.size())), nullptr);
}

TEST_F(PluginTest, InitLoadsOnlyItsOwnPair) {
  DSPModule& boost = *OrvennaGetDSPModule(0, 0);
  DSPModule& filters = *OrvennaGetDSPModule(0, 1);
  settings::SharedParams& params = LibraryParams();
  // Boost's init on the test's store gives 60 Hz, 15 dB, q 1.0 and type 0.
  EXPECT_EQ(boost.init(), 1);
  EXPECT_EQ(params.frequency.load(), 60);
  EXPECT_EQ(params.gain.load(), 15);
  EXPECT_EQ(params.q.load(), 1.0);
  EXPECT_EQ(params.type.load(), 0);

  // q is stored in hundredths: the 250 written here reads back as 2.5.
  settings::WriteSetting(u"q", 250);
  settings::WriteSetting(u"type", 7);
  settings::WriteSetting(u"frequency", 1000);
  EXPECT_EQ(filters.init(), 1);
  EXPECT_EQ(params.q.load(), 2.5);
  EXPECT_EQ(params.type.load(), 7);
  // Filters' init loads only q and type, so the stored frequency of 1000 does not replace boost's
  // 60.
  EXPECT_EQ(params.frequency.load(), 60);
}

// Quit writes all four parameters, whichever module's init loaded them, and a second call writes
// the same values again.
TEST_F(PluginTest, QuitSavesAllFourAndCanBeRepeated) {
  DSPModule& boost = *OrvennaGetDSPModule(0, 0);
  DSPModule& filters = *OrvennaGetDSPModule(0, 1);
  boost.init();
  filters.init();
  LibraryParams().gain = -6;
  LibraryParams().type = 3;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(boost.quit(), 0);
    EXPECT_EQ(settings::ReadSetting(u"frequency", 0), 60);
    EXPECT_EQ(settings::ReadSetting(u"gain", 0), -6);
    // The q of 1.0 is saved as 100, in hundredths.
    EXPECT_EQ(settings::ReadSetting(u"q", 0), 100);
    EXPECT_EQ(settings::ReadSetting(u"type", 0), 3);
  }
}

TEST_F(PluginTest, ProcessReadsTheSharedParametersAtEachCall) {
  DSPModule& filters = *OrvennaGetDSPModule(0, 1);
  settings::SharedParams& params = LibraryParams();
  params.frequency = 1000;
  params.gain = 6;
  params.type = 1;
  std::vector<int16_t> samples = {10000, 0, 0, 0};
  filters.process(samples.data(), 4, 1, 16, 44100);
  EXPECT_EQ(samples, (std::vector<int16_t>{94, 363, 683, 949}));

  // A q written through privateData is designed at the next call.
  *static_cast<double*>(filters.privateData) = 0.05;
  // After q changes to 0.05, lastQ shows the new design was made. The first four outputs of type 1
  // stay the same, so this impulse does not reveal the q.
  samples = {10000, 0, 0, 0};
  filters.process(samples.data(), 4, 1, 16, 44100);
  EXPECT_EQ(LibraryBiquadState().lastQ, 0.05);
  EXPECT_EQ(samples, (std::vector<int16_t>{94, 363, 683, 949}));
}

}  // namespace
}  // namespace sonquet::plugin
