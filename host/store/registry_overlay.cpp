#include "store/registry_overlay.h"

#include <cstdlib>

#include "base/host_error.h"
#include "store/registry_status.h"

namespace sonquet::host {
namespace {

constexpr const char* kStoreVariable = "SONQUET_REGISTRY";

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

void RegistryOverlay::StageSave() {
  const ParameterSet values = ReadStoredParameters();
  const std::string runStore = std::getenv(kStoreVariable);
  RestoreEnvironment();
  try {
    const std::filesystem::path store = RequireUserStorePath("--save");
    save_.emplace(values, store.string());
  } catch (...) {
    ::setenv(kStoreVariable, runStore.c_str(), 1);
    throw;
  }
  ::setenv(kStoreVariable, runStore.c_str(), 1);
}

void RegistryOverlay::CommitSave() {
  if (save_) save_->Commit();
  save_.reset();
}

void RegistryOverlay::RestoreEnvironment() const {
  if (userVariable_) {
    ::setenv(kStoreVariable, userVariable_->c_str(), 1);
  } else {
    ::unsetenv(kStoreVariable);
  }
}

}  // namespace sonquet::host
