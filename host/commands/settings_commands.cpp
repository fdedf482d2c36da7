/*
 * Implements the settings command over the user's parameter store. ShowSettings prints every
 * setting, falling back to its default, and then the store's path. SetSetting converts one value
 * from user units and stores it, and ResetSettings stores the defaults for one setting or for all
 * of them. Names are checked by SettingOrThrow before anything is written, and both writers go
 * through Store, which needs a user store path.
 */
#include "commands/settings_commands.h"

#include <cstdio>
#include <filesystem>

#include "base/host_error.h"
#include "base/program.h"
#include "store/parameters.h"
#include "store/registry_status.h"
#include "store/stored_parameters.h"
#include "base/suggestion.h"
#include "sonquet/platform/registry.h"
#include "sonquet/platform/status.h"
#include "sonquet/settings/settings_store.h"

namespace sonquet::host {
namespace {

settings::Setting SettingOrThrow(const std::string& name) {
  const auto setting = SettingNamed(name);
  if (!setting) {
    // Lists the four valid names and adds DidYouMean's suggestion for the name that was given.
    throw UsageError("settings: unknown setting '" + name + "': use frequency, gain, q or type" +
                     DidYouMean(name, {"frequency", "gain", "q", "type"}));
  }
  return *setting;
}

// The registry has no delete: a reset stores the defaults, which is what
// the library would load from an empty store.
void Store(const ParameterSet& values) {
  // The store's path becomes part of the label that WriteStoredParameters is given.
  WriteStoredParameters(values, "settings store " + RequireUserStorePath("settings").string());
}

// A store that exists but does not open: the library reads the defaults
// from it, and the user should not take those for stored values.
void WarnIfUnreadable(const std::filesystem::path& store) {
  if (const std::optional<std::string> reason = UnreadableStoreReason()) {
    Warn(store.string() + ": cannot read the settings store: " + *reason +
         "; the values shown are the defaults");
  }
}

}  // namespace

void ShowSettings() {
  const std::filesystem::path store = UserStorePath();
  const ParameterSet stored = ReadStoredParameters();
  WarnIfUnreadable(store);
  for (const settings::SettingInfo& info : settings::kSettings) {
    const auto& value = stored[info.setting];
    // A setting absent from the store shows its default and is marked "(default)".
    const int32_t number = value.value_or(info.defaultStored);
    std::printf("%-10s %-12d %s%s\n", SettingName(info.setting).c_str(), number,
                DescribeStored(info.setting, number).c_str(), value ? "" : " (default)");
  }
  // An empty path means no store location was found, so no check on disk is made.
  if (store.empty()) {
    std::printf("store      none: HOME, XDG_CONFIG_HOME and SONQUET_REGISTRY are all unset\n");
    return;
  }
  std::error_code error;
  // The error_code overload keeps a failed check from throwing; a failure reads as "not created
  // yet".
  const char* state = std::filesystem::exists(store, error) ? "" : " (not created yet)";
  std::printf("store      %s%s\n", store.string().c_str(), state);
}

void SetSetting(const std::string& name, const std::string& value) {
  const settings::Setting setting = SettingOrThrow(name);
  ParameterSet values;
  // StoredFromText gets a label naming the command; only this one setting is placed in `values`.
  values[setting] = StoredFromText(setting, value, "settings set " + SettingName(setting));
  Store(values);
  std::printf("%s = %s\n", SettingName(setting).c_str(),
              DescribeStored(setting, *values[setting]).c_str());
}

void ResetSettings(const std::optional<std::string>& name) {
  ParameterSet values;
  const std::optional<settings::Setting> only =
      name ? std::optional(SettingOrThrow(*name)) : std::nullopt;
  for (const settings::SettingInfo& info : settings::kSettings) {
    if (!only || *only == info.setting) values[info.setting] = info.defaultStored;
  }
  Store(values);
  for (const settings::SettingInfo& info : settings::kSettings) {
    // Only the settings that were reset hold a value, so only those are printed.
    if (values[info.setting]) {
      std::printf("%s = %s\n", SettingName(info.setting).c_str(),
                  DescribeStored(info.setting, info.defaultStored).c_str());
    }
  }
}

}  // namespace sonquet::host
