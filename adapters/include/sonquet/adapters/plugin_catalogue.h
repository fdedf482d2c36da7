#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sonquet/adapters/effect_settings.h"
#include "sonquet/adapters/ported_instance.h"
#include "sonquet/settings/settings_table.h"

// The plug-ins every format offers, each effect mono and stereo, and the
// names made from the effects' and settings' own: LADSPA and LV2 read this
// one catalogue. The plug-ins make every text at compile time, into
// constant data, so loading them runs no code.

namespace sonquet::adapters {

inline constexpr std::array<PortLayout, 4> kPluginCatalogue = {{
    {Effect::kBassBoost, 1, ControlCount(Effect::kBassBoost)},
    {Effect::kBassBoost, 2, ControlCount(Effect::kBassBoost)},
    {Effect::kVariableFilters, 1, ControlCount(Effect::kVariableFilters)},
    {Effect::kVariableFilters, 2, ControlCount(Effect::kVariableFilters)},
}};

// Text in a fixed buffer, so it can be made at compile time.
struct FixedText {
  char text[160] = {};
  std::size_t length = 0;

  constexpr FixedText& operator+=(char c) {
    // Out of room: at compile time not a constant expression.
    if (length + 1 >= sizeof text) std::abort();
    text[length++] = c;
    return *this;
  }
  constexpr FixedText& operator+=(const char* more) {
    while (*more != '\0') *this += *more++;
    return *this;
  }
  constexpr FixedText& operator+=(uint32_t number) {
    if (number >= 10) *this += number / 10;
    return *this += static_cast<char>('0' + number % 10);
  }
  constexpr const char* c_str() const { return text; }
};

// "sonquet Bass Boost (mono)".
constexpr FixedText PluginName(const PortLayout& plugin) {
  FixedText name;
  name += "sonquet ";
  name += InfoOf(plugin.effect).name;
  name += plugin.channelCount == 1 ? " (mono)" : " (stereo)";
  return name;
}

// "bass-boost-mono", made to `prefix` with `separator` for its dashes:
// stable for good, since hosts keep it in their sessions and presets.
constexpr FixedText PluginSlug(const PortLayout& plugin, const char* prefix, char separator) {
  FixedText slug;
  slug += prefix;
  for (const char* c = InfoOf(plugin.effect).slug; *c != '\0'; ++c) {
    slug += *c == '-' ? separator : *c;
  }
  slug += separator;
  slug += plugin.channelCount == 1 ? "mono" : "stereo";
  return slug;
}

// A control's name as a host lists it: "Frequency (Hz)", "Q"; the type's
// with every index and slug, "Type (0 global-preamp, 1 lowpass, ...)".
constexpr FixedText ControlName(Control control) {
  const settings::SettingInfo& info = settings::Info(SettingOf(control));
  FixedText name;
  name += info.label;
  if (info.setting == settings::Setting::kType) {
    name += " (";
    for (uint32_t type = 0; type < settings::kFilterTypes.size(); ++type) {
      if (type > 0) name += ", ";
      name += type;
      name += ' ';
      name += settings::kFilterTypes[type].slug;
    }
    name += ')';
  } else if (*info.unit != '\0') {
    name += " (";
    name += info.unit;
    name += ')';
  }
  return name;
}

}  // namespace sonquet::adapters
