/*
 * Tests the settings store through the platform registry calls: an empty store gives defaults and
 * makes no key, and written numbers land as 4-byte little-endian DWORDs under kSettingsKeyPath.
 * Reads are also checked against values of other types and sizes. StoreRaw writes typed bytes
 * straight to the key, bypassing WriteSetting, so those reads can see values WriteSetting never
 * produces.
 */
#include "sonquet/settings/settings_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "sonquet/platform/registry.h"
#include "temp_registry.h"

namespace sonquet::settings {
namespace {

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
  // Opening without creating reports not-found, so neither read made the settings key.
  platform::RegistryKey key = nullptr;
  EXPECT_EQ(platform::OpenRegistryKey(platform::CurrentUserRoot(), kSettingsKeyPath, 0,
                                      platform::kKeyAllAccess, &key),
            platform::kErrorFileNotFound);
}

TEST_F(SettingsStoreTest, WrittenNumbersReadBackAsLittleEndianDwords) {
  const struct {
    const char16_t* name;
    int32_t value;
  } values[] = {{u"frequency", 60}, {u"gain", -6}, {u"q", 100}, {u"type", 3}, {u"big", INT32_MIN}};
  for (const auto& v : values) EXPECT_EQ(WriteSetting(v.name, v.value), 0);
  // A default of 12345 matches none of the written values, so each check proves a stored value was
  // read.
  for (const auto& v : values) EXPECT_EQ(ReadSetting(v.name, 12345), v.value);

  platform::RegistryKey key = nullptr;
  // The literal key path checks where the values land, independent of kSettingsKeyPath.
  ASSERT_EQ(platform::OpenRegistryKey(platform::CurrentUserRoot(),
                                      u"SOFTWARE\\mirelund\\ORVENNA\\plugins\\Sonquet", 0,
                                      platform::kKeyAllAccess, &key),
            0);
  uint32_t type = 0;
  uint8_t bytes[8] = {};
  uint32_t size = sizeof bytes;
  // Written as "gain" and queried as "GAIN": the lookup succeeding means value names match
  // regardless of case.
  ASSERT_EQ(platform::QueryRegistryValue(key, u"GAIN", nullptr, &type, bytes, &size), 0);
  platform::CloseRegistryKey(key);
  EXPECT_EQ(type, platform::kRegistryTypeDword);
  EXPECT_EQ(size, 4u);
  // -6 as a 32-bit two's complement is 0xFFFFFFFA, stored low byte first: FA FF FF FF.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0xFA, 0xFF, 0xFF, 0xFF}));
}

// Reads go by the stored size, not the type tag: up to four bytes are taken as a little-endian
// number, anything longer gives the default.
TEST_F(SettingsStoreTest, ValuesOfOtherTypesReadByTheirBytes) {
  StoreRaw(u"four", 3, {0x01, 0x02, 0x03, 0x84});     // binary, 4 bytes: taken as the number
  StoreRaw(u"two", 3, {0x34, 0x12});                   // shorter: the rest reads as zero
  StoreRaw(u"text", 1, {'h', 0, 'i', 0, 0, 0});        // longer than 4 bytes: default
  StoreRaw(u"eight", 11, {1, 0, 0, 0, 0, 0, 0, 0});    // 64-bit number: too large, default
  StoreRaw(u"empty", 4, {});
  // Bytes 01 02 03 84 read little-endian give 0x84030201, whose top bit makes it negative as an
  // int32_t.
  EXPECT_EQ(ReadSetting(u"four", 0), static_cast<int32_t>(0x84030201u));
  EXPECT_EQ(ReadSetting(u"two", 99), 0x1234);
  EXPECT_EQ(ReadSetting(u"text", 99), 99);
  EXPECT_EQ(ReadSetting(u"eight", 99), 99);
  // A zero-length value reads as 0 rather than the default, unlike a missing name on the next
  // line.
  EXPECT_EQ(ReadSetting(u"empty", 99), 0);
  EXPECT_EQ(ReadSetting(u"missing", 42), 42);
}

}  // namespace
}  // namespace sonquet::settings
