#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "sonquet/settings/shared_params.h"

// The four settings, one row each: how the store keeps it, which effect's
// init loads it, the values every way in accepts (the dialogs' sliders, the
// plug-in controls, the host's options) and the names each of those shows.
// Load and save, the sliders, the plug-ins' descriptions and the host's
// options, help and completion all read this one table.

namespace sonquet::settings {

enum class Setting { kFrequency, kGain, kQ, kType };

// The effect whose init loads a setting.
enum class SettingsGroup { kBassBoost, kVariableFilters };

// The Variable Filters responses, in type order: an entry's index is the
// type value.
struct FilterTypeName {
  const char* slug;           // on the command line and in plug-in hosts
  const char16_t* listEntry;  // in the configuration dialog's list
};
inline constexpr std::array<FilterTypeName, 8> kFilterTypes = {{
    {"global-preamp", u"Global Preamp"},
    {"lowpass", u"Lowpass (Bass Only)"},
    {"highpass", u"Highpass (Treble Only)"},
    {"bandpass", u"Bandpass (Freq Only)"},
    {"notch", u"Notch (Freq. Mute)"},
    {"lowshelf", u"Lowshelf (Bass Boost)"},
    {"highshelf", u"Highshelf (Treble Boost)"},
    {"peaking", u"Peaking (Freq. Boost)"},
}};

struct SettingInfo {
  Setting setting;
  const char16_t* valueName;  // in the store; never renamed
  int32_t defaultStored;      // stored form
  SettingsGroup loadedBy;
  double valueAtLoad;  // what SharedParams holds before any init
  // Where a plug-in starts, and what a NaN control means, in user units: one
  // value for every plug-in format, so one the LADSPA hints can name (they
  // cannot name the store's 60 Hz), and a flat unity gain, which cannot clip
  // what a host feeds a plug-in it has just loaded.
  double pluginDefault;
  // The accepted values, in user units, both ends included.
  double lowest;
  double highest;
  const char* unit;  // "Hz", "dB"; empty for a bare number
  bool whole;        // whole numbers only
  bool logarithmic;  // felt by ratio: the slider's and the plug-in controls' scale
  const char* optionName;  // --frequency; also the plug-in port's symbol
  const char* label;       // "Frequency", as plug-in hosts show it
};

// In save order, which is the enumeration's.
inline constexpr std::array<SettingInfo, 4> kSettings = {{
    {.setting = Setting::kFrequency,
     .valueName = u"frequency",
     .defaultStored = 60,
     .loadedBy = SettingsGroup::kBassBoost,
     .valueAtLoad = 0.0,
     .pluginDefault = 100,
     // 20 x e^7, truncated: the frequency slider's last position.
     .lowest = 20,
     .highest = 21932,
     .unit = "Hz",
     .whole = true,
     .logarithmic = true,
     .optionName = "frequency",
     .label = "Frequency"},
    {.setting = Setting::kGain,
     .valueName = u"gain",
     .defaultStored = 15,
     .loadedBy = SettingsGroup::kBassBoost,
     .valueAtLoad = 0.0,
     .pluginDefault = 0,
     .lowest = -50,
     .highest = 50,
     .unit = "dB",
     .whole = true,
     .logarithmic = false,
     .optionName = "gain",
     .label = "Gain"},
    {.setting = Setting::kQ,
     .valueName = u"q",
     .defaultStored = 100,
     .loadedBy = SettingsGroup::kVariableFilters,
     .valueAtLoad = 1.0,
     .pluginDefault = 1.0,
     // Q has no slider. The store keeps it in hundredths, loaded as
     // float(n) x 0.01f: 10 hundredths load as 0.099999994, under the
     // design's floor of 0.1 (below which it designs Q 1), so 11 is the
     // lowest whose stored form designs as itself.
     .lowest = 0.11,
     .highest = 100.0,
     .unit = "",
     .whole = false,
     .logarithmic = true,
     .optionName = "q",
     .label = "Q"},
    {.setting = Setting::kType,
     .valueName = u"type",
     .defaultStored = 0,
     .loadedBy = SettingsGroup::kVariableFilters,
     .valueAtLoad = 0.0,
     .pluginDefault = 0,
     .lowest = 0,
     .highest = kFilterTypes.size() - 1,
     .unit = "",
     .whole = true,
     .logarithmic = false,
     .optionName = "type",
     .label = "Type"},
}};

constexpr const SettingInfo& Info(Setting setting) {
  return kSettings[static_cast<std::size_t>(setting)];
}

// The stored number a setting holds until one is stored.
constexpr int32_t DefaultStored(Setting setting) { return Info(setting).defaultStored; }

// A whole-number setting's ends.
constexpr int32_t LowestWhole(Setting setting) { return static_cast<int32_t>(Info(setting).lowest); }
constexpr int32_t HighestWhole(Setting setting) {
  return static_cast<int32_t>(Info(setting).highest);
}

namespace table_checks {

constexpr double InitialValue(Setting setting) {
  switch (setting) {
    case Setting::kFrequency:
      return SharedParams::kInitialFrequency;
    case Setting::kGain:
      return SharedParams::kInitialGain;
    case Setting::kQ:
      return SharedParams::kInitialQ;
    case Setting::kType:
      return SharedParams::kInitialType;
  }
  return 0.0;
}

constexpr bool RowsMatch() {
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    const SettingInfo& info = kSettings[i];
    if (static_cast<std::size_t>(info.setting) != i) return false;
    if (info.valueAtLoad != InitialValue(info.setting)) return false;
    if (!(info.lowest <= info.highest)) return false;
    if (!(info.lowest <= info.pluginDefault && info.pluginDefault <= info.highest)) return false;
  }
  return true;
}

}  // namespace table_checks

static_assert(table_checks::RowsMatch(),
              "rows in enumeration order, each load-time value SharedParams' own, each "
              "plug-in default in range");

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
