#pragma once
#include <array>
#include <cstdint>

#include "sonquet/adapters/ported_instance.h"

// The four plug-ins, shared by the library and the writer of their
// description, so a URI has one home; the port order is the adapters'.

namespace sonquet::lv2 {

// Stable for good: hosts store them in their sessions and presets.
#define SONQUET_LV2_URI_BASE "urn:sonquet:"

using adapters::Control;
using adapters::kMostControls;

struct PluginLayout {
  const char* uri;
  const char* name;
  adapters::PortLayout ports;
};

inline constexpr std::array<PluginLayout, 4> kPlugins = {{
    {SONQUET_LV2_URI_BASE "bass-boost-mono", "sonquet Bass Boost (mono)",
     {adapters::Effect::kBassBoost, 1, 2}},
    {SONQUET_LV2_URI_BASE "bass-boost-stereo", "sonquet Bass Boost (stereo)",
     {adapters::Effect::kBassBoost, 2, 2}},
    {SONQUET_LV2_URI_BASE "variable-filters-mono", "sonquet Variable Filters (mono)",
     {adapters::Effect::kVariableFilters, 1, 4}},
    {SONQUET_LV2_URI_BASE "variable-filters-stereo", "sonquet Variable Filters (stereo)",
     {adapters::Effect::kVariableFilters, 2, 4}},
}};

}  // namespace sonquet::lv2
