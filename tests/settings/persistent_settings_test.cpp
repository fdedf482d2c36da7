/*
 * Checks PersistentSettings against values put straight into the store with WriteAll and read back
 * with ReadAll and ReadSetting. Loading a group fills only its pair: frequency and gain for Bass
 * Boost, q and type for Variable Filters. Save writes what was loaded or changed, and keeps a pair
 * no Load touched as stored unless it changed. An unchanged q goes back as its original stored
 * integer.
 */
#include "sonquet/settings/persistent_settings.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "stored_settings.h"

namespace sonquet::settings {
namespace {

TEST_F(PersistentSettingsTest, EachGroupLoadsItsOwnPairWithDefaults) {
  settings_.Load(SettingsGroup::kBassBoost, params_);
  // From an empty store: 60, 15, q 1.0 and type 0, which the first save below writes as 100 for q.
  EXPECT_EQ(params_.frequency.load(), 60);
  EXPECT_EQ(params_.gain.load(), 15);
  EXPECT_EQ(params_.q.load(), 1.0);
  EXPECT_EQ(params_.type.load(), 0);

  params_.frequency = 123;
  WriteAll({80, 6, 250, 7});
  settings_.Load(SettingsGroup::kVariableFilters, params_);
  EXPECT_EQ(params_.q.load(), 2.5);
  EXPECT_EQ(params_.type.load(), 7);
  // Frequency and gain keep 123 and 15 even though the store now holds 80 and 6, because the
  // Variable Filters load reads only q and type.
  EXPECT_EQ(params_.frequency.load(), 123);
  EXPECT_EQ(params_.gain.load(), 15);
}

TEST_F(PersistentSettingsTest, FirstSaveIntoAnEmptyStoreWritesAllFour) {
  settings_.Load(SettingsGroup::kBassBoost, params_);
  settings_.Load(SettingsGroup::kVariableFilters, params_);
  params_.gain = -6;
  params_.type = 3;
  EXPECT_EQ(settings_.Save(params_), 0);
  EXPECT_EQ(ReadAll(), (Stored{60, -6, 100, 3}));
  // A second save with nothing changed leaves the same four values.
  EXPECT_EQ(settings_.Save(params_), 0);
  EXPECT_EQ(ReadAll(), (Stored{60, -6, 100, 3}));
}

TEST_F(PersistentSettingsTest, UnchangedQIsSavedAsTheNumberItCameFrom) {
  // Q x 100 does not survive the single-precision load: 70 loads just under
  // 0.7, and large numbers lose their low bits in a float.
  const int32_t storedValues[] = {100, 50, 250, 70, 69, 1, -3, 0, 123456789, INT32_MAX, INT32_MIN};
  for (int32_t storedQ : storedValues) {
    SCOPED_TRACE(storedQ);
    WriteAll({60, 15, storedQ, 0});
    // Fresh objects for each value, so no load state carries between iterations.
    PersistentSettings settings;
    SharedParams params;
    settings.Load(SettingsGroup::kVariableFilters, params);
    ASSERT_EQ(settings.Save(params), 0);
    EXPECT_EQ(ReadSetting(u"q", 0), storedQ);
  }
}

TEST_F(PersistentSettingsTest, ChangedQIsSavedRounded) {
  WriteAll({60, 15, 70, 0});
  settings_.Load(SettingsGroup::kVariableFilters, params_);
  // 0.29 is saved as 29 after rounding to hundredths.
  params_.q = 0.29;
  settings_.Save(params_);
  EXPECT_EQ(ReadSetting(u"q", 0), 29);
}

TEST_F(PersistentSettingsTest, PairThatNoLoadTouchedKeepsWhatIsStored) {
  WriteAll({250, 9, 70, 6});
  settings_.Load(SettingsGroup::kBassBoost, params_);
  params_.gain = 3;
  EXPECT_EQ(settings_.Save(params_), 0);
  EXPECT_EQ(ReadAll(), (Stored{250, 3, 70, 6}));

  PersistentSettings filtersOnly;
  SharedParams fresh;
  // The Bass Boost pair is never loaded here, so frequency and gain must keep 250 and 3.
  filtersOnly.Load(SettingsGroup::kVariableFilters, fresh);
  EXPECT_EQ(filtersOnly.Save(fresh), 0);
  EXPECT_EQ(ReadAll(), (Stored{250, 3, 70, 6})) << "the load-time zeros must not be saved";
}

TEST_F(PersistentSettingsTest, PairThatNoLoadTouchedIsSavedOnceChanged) {
  WriteAll({250, 9, 70, 6});
  settings_.Load(SettingsGroup::kBassBoost, params_);
  params_.type = 2;  // picked in a dialog without a Variable Filters init
  EXPECT_EQ(settings_.Save(params_), 0);
  // Only type changed, to 2. q keeps its stored 70, and the Bass Boost pair keeps 250 and 9.
  EXPECT_EQ(ReadAll(), (Stored{250, 9, 70, 2}));
}

}  // namespace
}  // namespace sonquet::settings
