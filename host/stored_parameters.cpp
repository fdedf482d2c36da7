/*
 * Reads and writes the effect settings of the store the current environment names, one value at a
 * time and without a transaction. Reading opens the settings key once and asks only each value's
 * size to see whether it exists, then lets the settings library read it. Writing stores each set
 * value and stops at the first failure.
 */
#include "stored_parameters.h"

#include <optional>

#include "host_error.h"
#include "registry_status.h"
#include "sonquet/platform/emulated/registry_path.h"
#include "sonquet/platform/registry.h"
#include "sonquet/settings/settings_store.h"

namespace sonquet::host {

std::filesystem::path UserStorePath() {
  const std::optional<std::string> path = platform::emulated::RegistryFilePath();
  return path ? std::filesystem::path(*path) : std::filesystem::path();
}

ParameterSet ReadStoredParameters() {
  ParameterSet values;
  platform::RegistryKey key = nullptr;
  if (platform::OpenRegistryKey(platform::CurrentUserRoot(), settings::kSettingsKeyPath, 0,
                                platform::kKeyAllAccess, &key) != platform::kSuccess) {
    // A key that cannot be opened, for whatever reason, gives an empty set, so a missing store and
    // an unreadable one look the same to the caller.
    return values;
  }
  for (const settings::SettingInfo& info : settings::kSettings) {
    uint32_t size = 0;
    // Only the size: ReadSetting decides how the bytes read, as the library does.
    if (platform::QueryRegistryValue(key, info.valueName, nullptr, nullptr, nullptr, &size) ==
        platform::kSuccess) {
      values[info.setting] = settings::ReadSetting(info.valueName, info.defaultStored);
    }
  }
  platform::CloseRegistryKey(key);
  return values;
}

void WriteStoredParameters(const ParameterSet& values, const std::string& storeName) {
  for (const settings::SettingInfo& info : settings::kSettings) {
    const auto& value = values[info.setting];
    if (!value) continue;
    // Values written before a failing one stay in the store; the throw stops the loop at the
    // failing setting.
    const int32_t status = settings::WriteSetting(info.valueName, *value);
    if (status != platform::kSuccess) {
      throw RuntimeFailure(storeName + ": cannot store " + SettingName(info.setting) + ": " +
                           DescribeRegistryStatus(status));
    }
  }
}

}  // namespace sonquet::host
