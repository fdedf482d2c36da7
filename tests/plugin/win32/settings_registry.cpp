/*
 * Reads and writes the plug-in's settings key under HKEY_CURRENT_USER through the Win32 registry
 * API directly. StoreValue writes raw bytes of any type, and StoreNumber and StoreSettings build
 * little-endian REG_DWORDs on top of it. ReadValue and ReadNumber go the other way, and ReadNumber
 * accepts only a four-byte REG_DWORD. Each call opens the key itself and closes it through
 * OpenKey.
 */
#include "settings_registry.h"

#include <string>

#include "sonquet/settings/settings_store.h"

namespace sonquet::hosttest {

namespace {

// Closes the key when it goes out of scope.
struct OpenKey {
  HKEY key = nullptr;
  ~OpenKey() {
    if (key != nullptr) RegCloseKey(key);
  }
};

}  // namespace

const wchar_t* SettingsKeyPath() {
  // The shared path constant is UTF-16, so the cast holds only where wchar_t is 16 bits, which the
  // assert enforces at compile time.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return reinterpret_cast<const wchar_t*>(settings::kSettingsKeyPath);
}

bool DeleteSettingsKey() {
  // Missing already is as good as deleted.
  RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKeyPath());
  // RegDeleteTreeW's result is ignored; success is judged by whether the key can still be opened.
  return !SettingsKeyExists();
}

bool SettingsKeyExists() {
  OpenKey opened;
  return RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyPath(), 0, KEY_READ, &opened.key) ==
         ERROR_SUCCESS;
}

bool StoreValue(const wchar_t* name, DWORD type, std::span<const uint8_t> bytes) {
  OpenKey created;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKeyPath(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &created.key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(created.key, name, 0, type, bytes.data(),
                        static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool StoreNumber(const wchar_t* name, int32_t value) {
  // Laid out least significant byte first: 250 becomes FA 00 00 00.
  const auto bits = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  return StoreValue(name, REG_DWORD, bytes);
}

bool StoreSettings(const StoredSettings& s) {
  // The && stops at the first failed store, leaving the later values as they were.
  return StoreNumber(L"frequency", s.frequency) && StoreNumber(L"gain", s.gain) &&
         StoreNumber(L"q", s.q) && StoreNumber(L"type", s.type);
}

std::optional<RegistryValue> ReadValue(const wchar_t* name) {
  OpenKey opened;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKeyPath(), 0, KEY_QUERY_VALUE, &opened.key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegistryValue value;
  DWORD size = 0;
  // The first query passes no buffer, so it only fills in the type and the size needed.
  if (RegQueryValueExW(opened.key, name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.bytes.resize(size);
  if (RegQueryValueExW(opened.key, name, nullptr, &value.type, value.bytes.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Resized again to the size the second query reports, which can differ from the first.
  value.bytes.resize(size);
  return value;
}

std::optional<int32_t> ReadNumber(const wchar_t* name) {
  const std::optional<RegistryValue> value = ReadValue(name);
  if (!value || value->type != REG_DWORD || value->bytes.size() != 4) return std::nullopt;
  const std::vector<uint8_t>& b = value->bytes;
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                              uint32_t{b[3]} << 24);
}

// Each value is compared as an optional, so a missing value or one of another type or size fails
// its check instead of reading as zero.
void CheckStoredSettings(Checks& checks, const StoredSettings& expected, std::string_view when) {
  const std::string suffix = " stored " + std::string(when);
  checks.Equal(ReadNumber(L"frequency"), expected.frequency, "frequency" + suffix);
  checks.Equal(ReadNumber(L"gain"), expected.gain, "gain" + suffix);
  checks.Equal(ReadNumber(L"q"), expected.q, "q" + suffix);
  checks.Equal(ReadNumber(L"type"), expected.type, "type" + suffix);
}

}  // namespace sonquet::hosttest
