// The store behind the settings on the emulated registry: its file, the
// calls each read and write make, and failures injected into them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "sonquet/platform/emulated/registry_testing.h"
#include "sonquet/platform/registry.h"
#include "sonquet/settings/settings_store.h"
#include "temp_registry.h"

namespace sonquet::settings {
namespace {

namespace emulated = platform::emulated;

// Each test gets its own store: TempRegistry points the emulated registry at a fresh file in its
// own temporary folder and removes the folder afterwards.
class SettingsStoreTest : public testing::Test {
 protected:
  test::TempRegistry registry_;
};

TEST_F(SettingsStoreTest, ReadingAnEmptyStoreCreatesNoFile) {
  EXPECT_EQ(ReadSetting(u"frequency", 60), 60);
  // Reading a missing value must not create the store file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(registry_.path()));
}

TEST_F(SettingsStoreTest, EachCallOpensTheKeyOnceWithFullAccess) {
  WriteSetting(u"gain", 1);
  // Recording starts after the first write, so only the read's and the second write's calls are
  // captured.
  emulated::StartRecordingRegistryCalls();
  ReadSetting(u"gain", 0);
  WriteSetting(u"gain", 2);
  const std::vector<emulated::RegistryCallRecord> calls = emulated::TakeRecordedRegistryCalls();
  emulated::StopRecordingRegistryCalls();

  std::vector<emulated::RegistryOperation> operations;
  for (const auto& call : calls) operations.push_back(call.operation);
  using Op = emulated::RegistryOperation;
  EXPECT_EQ(operations, (std::vector<Op>{Op::kOpen, Op::kQuery, Op::kClose, Op::kCreate, Op::kSet,
                                         Op::kClose}));
  // calls[0] is the read's open and calls[3] the write's create; both ask for full access.
  EXPECT_EQ(calls[0].access, platform::kKeyAllAccess);
  EXPECT_EQ(calls[3].access, platform::kKeyAllAccess);
  // calls[4] is the set, which stores the value as a 4-byte DWORD.
  EXPECT_EQ(calls[4].type, platform::kRegistryTypeDword);
  EXPECT_EQ(calls[4].dataSize, 4u);
}

TEST_F(SettingsStoreTest, WriteReportsTheStepThatFailed) {
  using Op = emulated::RegistryOperation;
  struct Case {
    Op failing;
    int32_t status;
    bool stored;
  };
  // A failed create or set leaves the old value 1 in the store. A failed close still returns its
  // status, but the value 2 is already stored.
  const Case cases[] = {{Op::kCreate, 5, false}, {Op::kSet, 1016, false}, {Op::kClose, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    // Resetting to 1 before each case lets the read below tell whether the faulted write stored 2.
    ASSERT_EQ(WriteSetting(u"gain", 1), 0);
    emulated::InjectRegistryFault(c.failing, c.status, 1);
    EXPECT_EQ(WriteSetting(u"gain", 2), c.status);
    emulated::ClearRegistryFaults();
    EXPECT_EQ(ReadSetting(u"gain", 0), c.stored ? 2 : 1);
  }
}

// A file that is not a store reads as defaults and refuses writes. The unchanged size shows it was
// not rewritten.
TEST_F(SettingsStoreTest, UnreadableStoreGivesDefaultsAndRejectsWrites) {
  std::filesystem::create_directories(registry_.path().parent_path());
  {
    std::FILE* f = std::fopen(registry_.path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a database, and it must stay as it is\n", f);
    std::fclose(f);
  }
  const auto sizeBefore = std::filesystem::file_size(registry_.path());
  EXPECT_EQ(ReadSetting(u"frequency", 60), 60);
  EXPECT_NE(WriteSetting(u"frequency", 80), 0);
  EXPECT_EQ(std::filesystem::file_size(registry_.path()), sizeBefore);
}

}  // namespace
}  // namespace sonquet::settings
