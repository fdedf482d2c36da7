#pragma once
#include <array>

#include "sonquet/settings/settings_table.h"

// The Variable Filters dialog's list of filter types, in type order: an
// entry's index is the type value.

namespace sonquet::ui {

inline constexpr std::array<const char16_t*, settings::kFilterTypes.size()> kFilterTypeListEntries =
    [] {
      std::array<const char16_t*, settings::kFilterTypes.size()> entries{};
      for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = settings::kFilterTypes[i].listEntry;
      }
      return entries;
    }();

}  // namespace sonquet::ui
