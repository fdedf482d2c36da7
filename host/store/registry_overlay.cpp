/*
 * Puts a settings store held in memory in front of the user's for one run by pointing
 * SONQUET_REGISTRY at it. The constructor reads the user's stored values and lays the run's
 * overrides over them. It warns when an unreadable store would leave defaults in play, then writes
 * the merged set into the run store. StageSave reads back what the run store holds, puts the
 * user's variable back long enough to open a transaction on the user's store, and CommitSave keeps
 * it.
 */
#include "store/registry_overlay.h"

#include <cstdlib>

#include "base/host_error.h"
#include "base/program.h"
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

RegistryOverlay::RegistryOverlay(const ParameterSet& overrides, bool saving)
    : userVariable_(Environment(kStoreVariable)), userStore_(UserStorePath()) {
  // Both reads run before the setenv below, so they still see the user's store, as the
  // initializers did when taking userVariable_ and userStore_.
  ParameterSet values = ReadStoredParameters();
  const std::optional<std::string> unreadable = UnreadableStoreReason();
  bool defaultsUsed = false;
  for (const settings::SettingInfo& info : settings::kSettings) {
    if (overrides[info.setting]) values[info.setting] = overrides[info.setting];
    // True once any setting has neither an override nor a stored value; for example, overrides for
    // frequency and gain alone over an unreadable store leave q and type on their defaults.
    defaultsUsed = defaultsUsed || !values[info.setting];
  }
  // The run would otherwise pass for one at the user's values; where the
  // options give all four, the store has no say.
  if (unreadable && defaultsUsed && !saving) {
    std::string used;
    for (const settings::SettingInfo& info : settings::kSettings) {
      const int32_t stored = values[info.setting].value_or(info.defaultStored);
      // Joins entries as "frequency 60 Hz, gain 15 dB, Q 0.7, type 5 ...", with no name before the
      // Q value.
      const bool named = info.setting != settings::Setting::kQ;  // "Q 1.00" names itself
      used += (used.empty() ? "" : ", ") + (named ? SettingName(info.setting) + " " : "") +
              DescribeStored(info.setting, stored);
    }
    Warn(userStore_.string() + ": cannot read the settings store: " + *unreadable +
         "; this run uses the defaults where no option is given: " + used);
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
    // The transaction opens on the user's store because the variable holds the user's value at
    // this point.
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
