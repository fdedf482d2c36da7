#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "sonquet/adapters/plugin_catalogue.h"

// The catalogue's plug-ins by URI, shared by the library and the writer of
// their description; the port order is the adapters'.

namespace sonquet::lv2 {

using adapters::Control;
using adapters::kMostControls;
using adapters::kPluginCatalogue;

// Stable for good: hosts store them in their sessions and presets.
template <std::size_t kPlugin>
inline constexpr adapters::FixedText kUri =
    adapters::PluginSlug(kPluginCatalogue[kPlugin], "urn:sonquet:", '-');

template <std::size_t... kPlugins>
constexpr std::array<const char*, sizeof...(kPlugins)> Uris(std::index_sequence<kPlugins...>) {
  return {kUri<kPlugins>.c_str()...};
}

// In catalogue order.
inline constexpr std::array<const char*, kPluginCatalogue.size()> kUris =
    Uris(std::make_index_sequence<kPluginCatalogue.size()>());

}  // namespace sonquet::lv2
