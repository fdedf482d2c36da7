#pragma once
// The plug-in's settings key in the current user's registry, read and
// written with the registry API directly, as the user or an installer would.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "checks.h"

namespace sonquet::hosttest {

// HKCU\<this>.
const wchar_t* SettingsKeyPath();

// Removes the key and everything below it; true when it is gone.
bool DeleteSettingsKey();
bool SettingsKeyExists();

// Stores one value of any type and size, creating the key when needed.
bool StoreValue(const wchar_t* name, DWORD type, std::span<const uint8_t> bytes);
bool StoreNumber(const wchar_t* name, int32_t value);  // REG_DWORD

// The four settings in their stored form (q x 100).
struct StoredSettings {
  int32_t frequency;
  int32_t gain;
  int32_t q;
  int32_t type;
};
bool StoreSettings(const StoredSettings& settings);

struct RegistryValue {
  DWORD type = 0;
  std::vector<uint8_t> bytes;
};
std::optional<RegistryValue> ReadValue(const wchar_t* name);

// A REG_DWORD's number; nullopt when missing or of another type or size.
std::optional<int32_t> ReadNumber(const wchar_t* name);

// Checks that the four values are REG_DWORDs holding `expected`.
void CheckStoredSettings(Checks& checks, const StoredSettings& expected, std::string_view when);

}  // namespace sonquet::hosttest
