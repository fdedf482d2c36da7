#include "sonquet/settings/persistent_settings.h"

#include "sonquet/settings/settings_store.h"

namespace sonquet::settings {

void PersistentSettings::Load(SettingsGroup group, SharedParams& params) {
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    const SettingInfo& info = kSettings[i];
    if (info.loadedBy != group) continue;
    const int32_t stored = ReadSetting(info.valueName, info.defaultStored);
    ApplyStored(params, info.setting, stored);
    loads_[i] = {true, stored};
  }
}

int32_t PersistentSettings::Save(const SharedParams& params) {
  int32_t firstFailure = 0;
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    const int32_t status = WriteSetting(kSettings[i].valueName, StoredForm(i, params));
    if (firstFailure == 0) firstFailure = status;
  }
  return firstFailure;
}

int32_t PersistentSettings::StoredForm(std::size_t index, const SharedParams& params) const {
  const SettingInfo& info = kSettings[index];
  const LoadRecord& load = loads_[index];
  const double current = CurrentValue(params, info.setting);
  if (load.loaded) {
    // Q x 100 does not survive the single-precision load exactly (70 loads
    // as 0.69999998...): an unchanged q goes back as the number it came from.
    if (current == ValueFromStored(info.setting, load.stored)) return load.stored;
  } else if (current == info.valueAtLoad) {
    // Never loaded and untouched: the placeholder must not replace what the
    // user stored earlier.
    return ReadSetting(info.valueName, info.defaultStored);
  }
  return StoredFromValue(info.setting, current);
}

}  // namespace sonquet::settings
