#pragma once
#include <array>
#include <cstdint>

#include "sonquet/adapters/effect_settings.h"

// The four plug-ins, shared by the library and the writer of their
// description, so a URI or a port order has one home.

namespace sonquet::lv2 {

// Stable for good: hosts store them in their sessions and presets.
#define SONQUET_LV2_URI_BASE "urn:sonquet:"

// Ports in order: the audio inputs, the audio outputs, then the controls
// (frequency, gain and, for Variable Filters, type and Q).
enum class Control { kFrequency, kGain, kType, kQ };
inline constexpr uint32_t kMostControls = 4;

struct PluginLayout {
  const char* uri;
  const char* name;
  adapters::Effect effect;
  uint32_t channelCount;  // audio inputs, and as many outputs
  uint32_t controlCount;  // 2 for Bass Boost, 4 for Variable Filters
};

inline constexpr std::array<PluginLayout, 4> kPlugins = {{
    {SONQUET_LV2_URI_BASE "bass-boost-mono", "sonquet Bass Boost (mono)",
     adapters::Effect::kBassBoost, 1, 2},
    {SONQUET_LV2_URI_BASE "bass-boost-stereo", "sonquet Bass Boost (stereo)",
     adapters::Effect::kBassBoost, 2, 2},
    {SONQUET_LV2_URI_BASE "variable-filters-mono", "sonquet Variable Filters (mono)",
     adapters::Effect::kVariableFilters, 1, 4},
    {SONQUET_LV2_URI_BASE "variable-filters-stereo", "sonquet Variable Filters (stereo)",
     adapters::Effect::kVariableFilters, 2, 4},
}};

}  // namespace sonquet::lv2
