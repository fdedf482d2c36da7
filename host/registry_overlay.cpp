/*
 * Redirects the settings store to a per-run store for the object's lifetime. The constructor
 * merges the stored parameters with the overrides and writes them there, and the destructor points
 * SONQUET_REGISTRY back at the user's value. CheckUserStore and SaveToUserStore both switch to the
 * user's store: the first switches back to the run store afterwards, and the second leaves the
 * user's store active.
 */
#include "registry_overlay.h"

#include <cstdlib>

#include "host_error.h"
#include "registry_status.h"
#include "sonquet/platform/registry.h"
#include "sonquet/settings/settings_store.h"
#include "stored_parameters.h"

namespace sonquet::host {
namespace {

constexpr const char* kStoreVariable = "SONQUET_REGISTRY";

// An unset variable gives nullopt, kept apart from an empty value so RestoreEnvironment can unset
// the variable rather than set it empty.
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

RegistryOverlay::RegistryOverlay(const ParameterSet& overrides)
    : userVariable_(Environment(kStoreVariable)), userStore_(UserStorePath()) {
  ParameterSet values = ReadStoredParameters();
  for (const settings::SettingInfo& info : settings::kSettings) {
    // Only overrides that are present replace the stored value; every other setting keeps what the
    // store held.
    if (overrides[info.setting]) values[info.setting] = overrides[info.setting];
  }

  if (!runStore_.ok()) throw RuntimeFailure("cannot create the run's settings store in memory");
  ::setenv(kStoreVariable, runStore_.path().c_str(), 1);
  // A throwing constructor means the destructor never runs, so the environment is restored here
  // before rethrowing.
  try {
    WriteStoredParameters(values, "the run's settings store");
  } catch (...) {
    RestoreEnvironment();
    throw;
  }
}

RegistryOverlay::~RegistryOverlay() { RestoreEnvironment(); }

void RegistryOverlay::CheckUserStore() const {
  // Copied before the environment changes, so the run store can be put back afterwards.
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

// Reads while the variable still names the run store, then writes to the user's store; the
// variable stays restored after this.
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
