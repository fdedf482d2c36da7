#include "registry_overlay.h"

#include <cstdlib>

#include "host_error.h"
#include "registry_status.h"
#include "sonquet/platform/emulated/registry_path.h"
#include "sonquet/platform/registry.h"
#include "sonquet/settings/settings_store.h"

namespace sonquet::host {
namespace {

constexpr const char* kStoreVariable = "SONQUET_REGISTRY";

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::filesystem::path UserStorePath() {
  const std::optional<std::string> path = platform::emulated::RegistryFilePath();
  return path ? std::filesystem::path(*path) : std::filesystem::path();
}

ParameterSet ReadStoredParameters() {
  ParameterSet values;
  platform::RegistryKey key = nullptr;
  if (platform::OpenRegistryKey(platform::CurrentUserRoot(), settings::kSettingsKeyPath, 0,
                                platform::kKeyAllAccess, &key) != platform::kSuccess) {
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
    const int32_t status = settings::WriteSetting(info.valueName, *value);
    if (status != platform::kSuccess) {
      throw RuntimeFailure(storeName + ": cannot store " + SettingName(info.setting) + ": " +
                           DescribeRegistryStatus(status));
    }
  }
}

RegistryOverlay::RegistryOverlay(const ParameterSet& overrides)
    : userVariable_(Environment(kStoreVariable)), userStore_(UserStorePath()) {
  ParameterSet values = ReadStoredParameters();
  for (const settings::SettingInfo& info : settings::kSettings) {
    if (overrides[info.setting]) values[info.setting] = overrides[info.setting];
  }

  if (!runStore_.ok()) throw RuntimeFailure("cannot create the run's settings store in memory");
  ::setenv(kStoreVariable, runStore_.path().c_str(), 1);
  try {
    WriteStoredParameters(values, "the run's settings store");
  } catch (...) {
    RestoreEnvironment();
    throw;
  }
}

RegistryOverlay::~RegistryOverlay() { RestoreEnvironment(); }

void RegistryOverlay::CheckUserStore() const {
  const std::string runStore = std::getenv(kStoreVariable);
  RestoreEnvironment();
  platform::RegistryKey key = nullptr;
  int32_t status = platform::OpenRegistryKey(
      platform::CurrentUserRoot(), settings::kSettingsKeyPath, 0, platform::kKeyAllAccess, &key);
  if (status == platform::kSuccess) {
    platform::CloseRegistryKey(key);
    // Creating the key that is there writes nothing, but is refused by a
    // store that takes no writes (damaged or read-only), before OUT is made.
    status = platform::CreateRegistryKey(platform::CurrentUserRoot(), settings::kSettingsKeyPath,
                                         0, nullptr, 0, platform::kKeyAllAccess, nullptr, &key,
                                         nullptr);
    if (status == platform::kSuccess) platform::CloseRegistryKey(key);
  }
  ::setenv(kStoreVariable, runStore.c_str(), 1);
  // A missing store or key is created by the first write.
  if (status != platform::kSuccess && status != platform::kErrorFileNotFound) {
    throw RuntimeFailure(userStore_.string() + ": the settings store cannot be used: " +
                         DescribeRegistryStatus(status) + "; nothing saved");
  }
}

void RegistryOverlay::SaveToUserStore() {
  const ParameterSet values = ReadStoredParameters();
  RestoreEnvironment();
  WriteStoredParameters(values, userStore_.string());
}

void RegistryOverlay::RestoreEnvironment() const {
  if (userVariable_) {
    ::setenv(kStoreVariable, userVariable_->c_str(), 1);
  } else {
    ::unsetenv(kStoreVariable);
  }
}

}  // namespace sonquet::host
