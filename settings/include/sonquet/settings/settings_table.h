#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "sonquet/settings/shared_params.h"

// The four stored settings: value name, default, stored form and which
// effect's init loads them. Load, save and the host's settings command all
// read this one table.

namespace sonquet::settings {

enum class Setting { kFrequency, kGain, kQ, kType };

// The effect whose init loads a setting.
enum class SettingsGroup { kBassBoost, kVariableFilters };

struct SettingInfo {
  Setting setting;
  const char16_t* valueName;
  int32_t defaultStored;  // stored form
  SettingsGroup loadedBy;
  double valueAtLoad;     // what SharedParams holds before any init
};

// In save order.
inline constexpr std::array<SettingInfo, 4> kSettings = {{
    {Setting::kFrequency, u"frequency", 60, SettingsGroup::kBassBoost, 0.0},
    {Setting::kGain, u"gain", 15, SettingsGroup::kBassBoost, 0.0},
    {Setting::kQ, u"q", 100, SettingsGroup::kVariableFilters, 1.0},
    {Setting::kType, u"type", 0, SettingsGroup::kVariableFilters, 0.0},
}};

// The stored number a setting holds until one is stored.
constexpr int32_t DefaultStored(Setting setting) {
  return kSettings[static_cast<std::size_t>(setting)].defaultStored;
}

// "q" is stored as Q x 100. Loading multiplies in single precision by the
// float nearest 0.01, so the stored 100 gives exactly 1.0.
double QFromStored(int32_t stored);
// Q x 100 rounded to the nearest integer and clamped to the 32-bit range;
// NaN stores 0.
int32_t StoredFromQ(double q);

// A setting's current value in SharedParams (the integers exactly as doubles).
double CurrentValue(const SharedParams& params, Setting setting);
// The value a stored number loads as.
double ValueFromStored(Setting setting, int32_t stored);
// The stored number for a value.
int32_t StoredFromValue(Setting setting, double value);
// Puts a stored number into SharedParams, converted to its value.
void ApplyStored(SharedParams& params, Setting setting, int32_t stored);

}  // namespace sonquet::settings
