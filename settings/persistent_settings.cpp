#include "sonquet/settings/persistent_settings.h"

#include "sonquet/platform/status.h"
#include "sonquet/settings/settings_store.h"

namespace sonquet::settings {

namespace {

// Failures that still tell what the store holds: nothing, or a value too
// large to be a number, which the default replaces as it always has. Any
// other (busy, damaged) says nothing of it.
bool ReadTellsTheStoredValue(int32_t status) {
  return status == platform::kSuccess || status == platform::kErrorFileNotFound ||
         status == platform::kErrorMoreData;
}

}  // namespace

void PersistentSettings::Load(SettingsGroup group, SharedParams& params) {
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    const SettingInfo& info = kSettings[i];
    if (info.loadedBy != group) continue;
    int32_t stored = info.defaultStored;
    const int32_t status = ReadSettingStatus(info.valueName, &stored);
    if (!ReadTellsTheStoredValue(status)) stored = info.defaultStored;
    ApplyStored(params, info.setting, stored);
    loads_[i] = {true, !ReadTellsTheStoredValue(status), stored};
  }
}

int32_t PersistentSettings::Save(const SharedParams& params) {
  int32_t firstFailure = 0;
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    const std::optional<int32_t> stored = StoredForm(i, params);
    if (!stored) continue;
    const int32_t status = WriteSetting(kSettings[i].valueName, *stored);
    if (firstFailure == 0) firstFailure = status;
  }
  return firstFailure;
}

std::optional<int32_t> PersistentSettings::StoredForm(std::size_t index,
                                                      const SharedParams& params) const {
  const SettingInfo& info = kSettings[index];
  const LoadRecord& load = loads_[index];
  const double current = CurrentValue(params, info.setting);
  if (load.loaded) {
    // Q x 100 does not survive the single-precision load exactly (70 loads
    // as 0.69999998...): an unchanged q goes back as the number it came from.
    if (current == ValueFromStored(info.setting, load.stored)) {
      if (load.readFailed) return std::nullopt;
      return load.stored;
    }
  } else if (current == info.valueAtLoad) {
    // Never loaded and untouched: the placeholder must not replace what the
    // user stored earlier.
    int32_t stored = info.defaultStored;
    const int32_t status = ReadSettingStatus(info.valueName, &stored);
    if (!ReadTellsTheStoredValue(status)) return std::nullopt;
    return status == platform::kSuccess ? stored : info.defaultStored;
  }
  return StoredFromValue(info.setting, current);
}

}  // namespace sonquet::settings
