#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sonquet/adapters/effect_settings.h"
#include "sonquet/settings/settings_table.h"

// The four effect parameters in the units people use (Hz, dB, Q, type by
// name) and their stored numbers (settings_table.h). The process options and
// `settings set` share these, so both accept and reject the same text.

namespace sonquet::host {

using settings::DefaultStored;

// Ranges and names as the help and the messages write them: "20..21932",
// a setting's "0.11..100"; "0..7" for the type indices; the type names
// joined by ", "; "frequency (Hz), gain (dB), q (Q) or type (name or 0..7)".
std::string RangeText(double low, double high);
std::string RangeText(settings::Setting setting);
std::string TypeIndexRange();
std::string TypeNameList();
std::string SettingNameList();

// The setting a command-line name ("frequency", "gain", "q", "type") stands
// for, and the name of a setting.
std::optional<settings::Setting> SettingNamed(std::string_view name);
std::string SettingName(settings::Setting setting);

// Parses a value in user units to its stored number; on bad text returns
// the reason ("must be a whole number of Hz from 20 to 21932").
struct ParsedValue {
  std::optional<int32_t> stored;
  std::string error;
};
ParsedValue ParseSettingValue(settings::Setting setting, std::string_view text);

// Parses or throws a UsageError "<what>: <reason>".
int32_t StoredFromText(settings::Setting setting, std::string_view text, const std::string& what);

// A stored number in user units: "60 Hz", "15 dB", "Q 0.7", "5 Lowshelf (Bass Boost)".
std::string DescribeStored(settings::Setting setting, int32_t stored);

// One value per setting: the run's overrides, or the store's contents.
struct ParameterSet {
  std::array<std::optional<int32_t>, settings::kSettings.size()> stored;
  std::optional<int32_t>& operator[](settings::Setting s) {
    return stored[static_cast<size_t>(s)];
  }
  const std::optional<int32_t>& operator[](settings::Setting s) const {
    return stored[static_cast<size_t>(s)];
  }
};

}  // namespace sonquet::host
