/*
 * Moves single 32-bit numbers between callers and a named value under the settings key, as four
 * little-endian bytes. ReadSetting is ReadSettingStatus with every failure folded into the
 * default, and WriteSetting creates the key when it is missing.
 */
#include "sonquet/settings/settings_store.h"

#include "sonquet/platform/registry.h"

namespace sonquet::settings {

namespace {

constexpr uint32_t kNumberSize = 4;

int32_t FromLittleEndian(const uint8_t (&bytes)[kNumberSize]) {
  // Byte 0 is the lowest: the bytes {0x2C, 0x01, 0, 0} give 44 + 256 = 300.
  const uint32_t bits = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                        uint32_t{bytes[3]} << 24;
  return static_cast<int32_t>(bits);
}

void ToLittleEndian(int32_t value, uint8_t (&bytes)[kNumberSize]) {
  const auto bits = static_cast<uint32_t>(value);
  for (uint32_t i = 0; i < kNumberSize; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

int32_t ReadSettingStatus(const char16_t* valueName, int32_t* value) {
  platform::RegistryKey key = nullptr;
  // When the key cannot be opened, including when it is missing, the open's status is returned and
  // no value is queried.
  if (const int32_t status = platform::OpenRegistryKey(
          platform::CurrentUserRoot(), kSettingsKeyPath, 0, platform::kKeyAllAccess, &key);
      status != platform::kSuccess) {
    return status;
  }
  // Zeroed first: a value shorter than 4 bytes fills only its own bytes.
  uint8_t bytes[kNumberSize] = {0, 0, 0, 0};
  uint32_t type = 0;
  // Size goes in as the buffer's capacity. The returned type is not checked, so any value of four
  // bytes or fewer reads as a number.
  uint32_t size = kNumberSize;
  const int32_t status = platform::QueryRegistryValue(key, valueName, nullptr, &type, bytes, &size);
  // The key is closed before the status is examined, so every path after a successful open closes
  // it.
  platform::CloseRegistryKey(key);
  // On failure *value keeps whatever the caller preset; Load presets it to the default.
  if (status == platform::kSuccess) *value = FromLittleEndian(bytes);
  return status;
}

int32_t ReadSetting(const char16_t* valueName, int32_t defaultValue) {
  int32_t value = defaultValue;
  // Any failure, not only a missing value, yields the default.
  return ReadSettingStatus(valueName, &value) == platform::kSuccess ? value : defaultValue;
}

int32_t WriteSetting(const char16_t* valueName, int32_t value) {
  platform::RegistryKey key = nullptr;
  const int32_t createStatus =
      platform::CreateRegistryKey(platform::CurrentUserRoot(), kSettingsKeyPath, 0, nullptr, 0,
                                  platform::kKeyAllAccess, nullptr, &key, nullptr);
  // The key was never opened, so there is nothing to close.
  if (createStatus != platform::kSuccess) return createStatus;
  uint8_t bytes[kNumberSize];
  ToLittleEndian(value, bytes);
  const int32_t setStatus = platform::SetRegistryValue(key, valueName, 0, platform::kRegistryTypeDword,
                                                       bytes, kNumberSize);
  // The close status is kept so that a failed close is still reported when the set succeeded.
  const int32_t closeStatus = platform::CloseRegistryKey(key);
  // A value that was not stored must not be reported as saved.
  return setStatus != platform::kSuccess ? setStatus : closeStatus;
}

}  // namespace sonquet::settings
