// init and quit through the library's callbacks while another program holds
// the settings store past the wait.
#include <gtest/gtest.h>

#include "load_time_state.h"
#include "scoped_environment.h"
#include "sonquet/plugin/entry_point.h"
#include "sonquet/plugin/library_state.h"
#include "sonquet/settings/settings_store.h"
#include "store_lock.h"
#include "temp_registry.h"

namespace sonquet::plugin {
namespace {

// Stores 100, -5, 300 and 5 as the user's values, runs both inits while another holder keeps the
// store locked, then quits. Init still returns 1 and the run uses the defaults. After quit the
// store must still hold 100, 300 and 5, which the run never changed, and the new gain 4.
TEST(StoreLock, InitUnderALockThenQuitKeepsTheUsersValues) {
  test::TempRegistry registry;
  ResetToLoadTimeState();
  ASSERT_EQ(settings::WriteSetting(u"frequency", 100), 0);
  ASSERT_EQ(settings::WriteSetting(u"gain", -5), 0);
  ASSERT_EQ(settings::WriteSetting(u"q", 300), 0);
  ASSERT_EQ(settings::WriteSetting(u"type", 5), 0);
  // The lock taken below is held for longer than this 50 ms wait.
  const test::ScopedEnvironment wait("SONQUET_REGISTRY_WAIT_MS", "50");
  DSPModule& boost = *OrvennaGetDSPModule(0, 0);
  DSPModule& filters = *OrvennaGetDSPModule(0, 1);
  {
    // The lock is released at the closing brace, so it covers only the two inits and not the quit.
    const test::StoreLock lock(registry.path(), test::LockKind::kExclusive);
    EXPECT_EQ(boost.init(), 1);
    EXPECT_EQ(filters.init(), 1);
  }
  EXPECT_EQ(LibraryParams().frequency.load(), 60) << "the run goes on at the defaults";
  EXPECT_EQ(LibraryParams().q.load(), 1.0);
  LibraryParams().gain = 4;  // the user's change during the run

  EXPECT_EQ(boost.quit(), 0);

  EXPECT_EQ(settings::ReadSetting(u"frequency", 0), 100);
  EXPECT_EQ(settings::ReadSetting(u"gain", 0), 4);
  EXPECT_EQ(settings::ReadSetting(u"q", 0), 300);
  EXPECT_EQ(settings::ReadSetting(u"type", 0), 5);
}

}  // namespace
}  // namespace sonquet::plugin
