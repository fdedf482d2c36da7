#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sonquet/settings/settings_table.h"
#include "sonquet/settings/shared_params.h"

namespace sonquet::settings {

// Loads an effect's settings into SharedParams and saves all four, keeping
// what it needs to save nothing the user did not change: a value unchanged
// since it was loaded is saved as the number it was read from, and a value
// that no load touched and that still holds its value at load keeps what the
// store holds. A value whose read failed (a busy or damaged store) runs at
// its default but is not saved unless the user changed it: the store may
// well hold the user's own. Host thread only (init and quit); not
// thread-safe.
class PersistentSettings {
 public:
  // Reads the group's settings, in table order, each with its default.
  void Load(SettingsGroup group, SharedParams& params);

  // Writes the settings in table order, each attempted even when an earlier
  // one failed; a value left alone (see above) is not written. Returns the
  // first non-zero status, or 0.
  int32_t Save(const SharedParams& params);

 private:
  // The number to store, or nullopt to leave the store's own.
  std::optional<int32_t> StoredForm(std::size_t index, const SharedParams& params) const;

  struct LoadRecord {
    bool loaded = false;
    bool readFailed = false;  // loaded as the default, which may not be what is stored
    int32_t stored = 0;       // the number the value was loaded from
  };
  std::array<LoadRecord, kSettings.size()> loads_{};
};

}  // namespace sonquet::settings
