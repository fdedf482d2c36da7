#include "sonquet/settings/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "sonquet/platform/emulated/registry_testing.h"
#include "sonquet/platform/registry.h"
#include "temp_registry.h"

namespace sonquet::settings {
namespace {

namespace emulated = platform::emulated;

// Stores a raw value of any type and size under the settings key.
void StoreRaw(const char16_t* name, uint32_t type, const std::vector<uint8_t>& bytes) {
  platform::RegistryKey key = nullptr;
  ASSERT_EQ(platform::CreateRegistryKey(platform::CurrentUserRoot(), kSettingsKeyPath, 0, nullptr, 0,
                                        platform::kKeyAllAccess, nullptr, &key, nullptr),
            0);
  ASSERT_EQ(platform::SetRegistryValue(key, name, 0, type, bytes.data(),
                                       static_cast<uint32_t>(bytes.size())),
            0);
  platform::CloseRegistryKey(key);
}

class SettingsStoreTest : public testing::Test {
 protected:
  test::TempRegistry registry_;
};

TEST_F(SettingsStoreTest, EmptyStoreGivesDefaultsAndCreatesNothing) {
  EXPECT_EQ(ReadSetting(u"frequency", 60), 60);
  EXPECT_EQ(ReadSetting(u"gain", -7), -7);
  EXPECT_FALSE(std::filesystem::exists(registry_.path()));
}

TEST_F(SettingsStoreTest, WrittenNumbersReadBackAsLittleEndianDwords) {
  const struct {
    const char16_t* name;
    int32_t value;
  } values[] = {{u"frequency", 60}, {u"gain", -6}, {u"q", 100}, {u"type", 3}, {u"big", INT32_MIN}};
  for (const auto& v : values) EXPECT_EQ(WriteSetting(v.name, v.value), 0);
  for (const auto& v : values) EXPECT_EQ(ReadSetting(v.name, 12345), v.value);

  platform::RegistryKey key = nullptr;
  ASSERT_EQ(platform::OpenRegistryKey(platform::CurrentUserRoot(),
                                      u"SOFTWARE\\mirelund\\ORVENNA\\plugins\\Sonquet", 0,
                                      platform::kKeyAllAccess, &key),
            0);
  uint32_t type = 0;
  uint8_t bytes[8] = {};
  uint32_t size = sizeof bytes;
  ASSERT_EQ(platform::QueryRegistryValue(key, u"GAIN", nullptr, &type, bytes, &size), 0);
  platform::CloseRegistryKey(key);
  EXPECT_EQ(type, platform::kRegistryTypeDword);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0xFA, 0xFF, 0xFF, 0xFF}));
}

TEST_F(SettingsStoreTest, ValuesOfOtherTypesReadByTheirBytes) {
  StoreRaw(u"four", 3, {0x01, 0x02, 0x03, 0x84});     // binary, 4 bytes: taken as the number
  StoreRaw(u"two", 3, {0x34, 0x12});                   // shorter: the rest reads as zero
  StoreRaw(u"text", 1, {'h', 0, 'i', 0, 0, 0});        // longer than 4 bytes: default
  StoreRaw(u"eight", 11, {1, 0, 0, 0, 0, 0, 0, 0});    // 64-bit number: too large, default
  StoreRaw(u"empty", 4, {});
  EXPECT_EQ(ReadSetting(u"four", 0), static_cast<int32_t>(0x84030201u));
  EXPECT_EQ(ReadSetting(u"two", 99), 0x1234);
  EXPECT_EQ(ReadSetting(u"text", 99), 99);
  EXPECT_EQ(ReadSetting(u"eight", 99), 99);
  EXPECT_EQ(ReadSetting(u"empty", 99), 0);
  EXPECT_EQ(ReadSetting(u"missing", 42), 42);
}

TEST_F(SettingsStoreTest, EachCallOpensTheKeyOnceWithFullAccess) {
  WriteSetting(u"gain", 1);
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
  EXPECT_EQ(calls[0].access, platform::kKeyAllAccess);
  EXPECT_EQ(calls[3].access, platform::kKeyAllAccess);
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
  const Case cases[] = {{Op::kCreate, 5, false}, {Op::kSet, 1016, false}, {Op::kClose, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failing));
    ASSERT_EQ(WriteSetting(u"gain", 1), 0);
    emulated::InjectRegistryFault(c.failing, c.status, 1);
    EXPECT_EQ(WriteSetting(u"gain", 2), c.status);
    emulated::ClearRegistryFaults();
    EXPECT_EQ(ReadSetting(u"gain", 0), c.stored ? 2 : 1);
  }
}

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
