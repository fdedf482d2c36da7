#pragma once
#include <optional>
#include <string>

// The settings command: the user's stored effect parameters, in user units.

namespace sonquet::host {

// Prints each setting (stored value or default, in units) and the store's path.
void ShowSettings();
// Stores one setting given in user units ("q 0.7", "type lowpass").
void SetSetting(const std::string& name, const std::string& value);
// Stores the defaults for one setting, or for all four.
void ResetSettings(const std::optional<std::string>& name);

}  // namespace sonquet::host
