/*
 * Reads and writes the effect settings in whichever store the emulated registry picks from the
 * current environment. Reads go setting by setting through the settings library, and only a busy
 * store counts as an error. Writes go through a RegistryTransaction that StagedParameters opens,
 * fills and commits, so the store takes every value or none. Both paths first install a check that
 * ends a wait on a locked store once an interruption is pending. Each failure path calls
 * StopIfInterrupted before throwing, so the signal is reported instead of the store.
 */
#include "store/stored_parameters.h"

#include <array>
#include <optional>
#include <span>

#include "base/host_error.h"
#include "base/interruption.h"
#include "store/registry_status.h"
#include "sonquet/platform/emulated/registry_path.h"
#include "sonquet/platform/emulated/registry_wait.h"
#include "sonquet/platform/registry.h"
#include "sonquet/settings/settings_store.h"

namespace sonquet::host {
namespace {

// Ctrl-C ends a wait for a store another program holds; the caller then
// reports the interruption rather than the store.
void StopWaitingOnInterruption() {
  // Installed again before each read and each transaction; the wait is abandoned as soon as any
  // interruption is pending.
  platform::emulated::SetRegistryWaitAbandoned([] { return PendingInterruption() != 0; });
}

// A 32-bit little-endian number, as WriteSetting stores it.
std::array<uint8_t, 4> StoredBytes(int32_t value) {
  // Converting to unsigned first keeps the shifts defined for negative values: -1 gives the bytes
  // FF FF FF FF, lowest first.
  const auto bits = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
          static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

}  // namespace

std::filesystem::path UserStorePath() {
  const std::optional<std::string> path = platform::emulated::RegistryFilePath();
  return path ? std::filesystem::path(*path) : std::filesystem::path();
}

std::filesystem::path RequireUserStorePath(const std::string& what) {
  std::filesystem::path store = UserStorePath();
  if (store.empty()) {
    throw RuntimeFailure(what +
                         ": no settings store: HOME, XDG_CONFIG_HOME and SONQUET_REGISTRY are "
                         "all unset; set one of them");
  }
  return store;
}

ParameterSet ReadStoredParameters() {
  StopWaitingOnInterruption();
  ParameterSet values;
  for (const settings::SettingInfo& info : settings::kSettings) {
    int32_t stored = 0;
    const int32_t status = settings::ReadSettingStatus(info.valueName, &stored);
    // Any status other than success or busy, such as not found or a damaged store, leaves the
    // setting without a value.
    if (status == platform::kSuccess) {
      values[info.setting] = stored;
    } else if (status == platform::kErrorBusy) {
      // When a signal cut the busy wait short, this throws its HostError, so the busy message
      // below is only reported for a store that really stayed locked.
      StopIfInterrupted();
      throw RuntimeFailure(UserStorePath().string() + ": " + DescribeRegistryStatus(status) +
                           "; nothing done");
    }
  }
  return values;
}

std::optional<std::string> UnreadableStoreReason() {
  std::error_code error;
  const std::filesystem::path store = UserStorePath();
  // No path, or no file at that path, gives no reason: only a store that exists can be unreadable.
  if (store.empty() || !std::filesystem::exists(store, error)) return std::nullopt;
  platform::RegistryKey key = nullptr;
  const int32_t status = platform::OpenRegistryKey(
      platform::CurrentUserRoot(), settings::kSettingsKeyPath, 0, platform::kKeyAllAccess, &key);
  if (status == platform::kSuccess) platform::CloseRegistryKey(key);
  // The file exists at this point, so not found means it lacks the settings key; that reads as no
  // stored values, not as a damaged store.
  if (status == platform::kSuccess || status == platform::kErrorFileNotFound) return std::nullopt;
  return DescribeRegistryStatus(status);
}

StagedParameters::StagedParameters(const ParameterSet& values, std::string storeName)
    : storeName_(std::move(storeName)) {
  StopWaitingOnInterruption();
  // Begin takes the store's write lock; Fail throws, so a failed Begin leaves no object to commit.
  if (const int32_t status = transaction_.Begin(); status != platform::kSuccess) Fail(status);
  for (const settings::SettingInfo& info : settings::kSettings) {
    const auto& value = values[info.setting];
    // Unset settings are skipped, so the store keeps whatever it already holds for them.
    if (!value) continue;
    const std::array<uint8_t, 4> bytes = StoredBytes(*value);
    if (const int32_t status = transaction_.SetValue(settings::kSettingsKeyPath, info.valueName,
                                                     platform::kRegistryTypeDword, bytes);
        status != platform::kSuccess) {
      Fail(status);
    }
  }
}

void StagedParameters::Commit() {
  if (const int32_t status = transaction_.Commit(); status != platform::kSuccess) Fail(status);
}

void StagedParameters::Fail(int32_t status) const {
  StopIfInterrupted();
  throw RuntimeFailure(storeName_ + ": cannot save the settings: " +
                       DescribeRegistryStatus(status) + "; nothing saved");
}

void WriteStoredParameters(const ParameterSet& values, const std::string& storeName) {
  // A temporary: if any SetValue or Commit throws, its destructor drops the transaction and
  // nothing reaches the store.
  StagedParameters(values, storeName).Commit();
}

}  // namespace sonquet::host
