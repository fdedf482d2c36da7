#pragma once
#include <cstdint>

// One stored 32-bit number per call, in the current user's registry key
// below. Each call opens and closes the key once; nothing is cached.
// Thread safety: any thread.

namespace sonquet::settings {

inline constexpr const char16_t* kSettingsKeyPath = u"Software\\Mirelund\\Orvenna\\Plugins\\sonquet";

// The stored number, or `defaultValue` when the key or value is missing,
// unreadable or larger than 4 bytes. A shorter value reads as its bytes
// followed by zeros. Never writes to the store.
int32_t ReadSetting(const char16_t* valueName, int32_t defaultValue);

// The same read, telling why no number came: sets `*value` and returns 0
// when one is stored; kErrorFileNotFound (status.h) when the store, key or
// value is missing; kErrorMoreData for a value larger than 4 bytes;
// otherwise the status of the step that failed (a store that is busy,
// damaged or not a store), which says nothing of what the store holds.
int32_t ReadSettingStatus(const char16_t* valueName, int32_t* value);

// Stores `value` as a 32-bit number, creating the key when needed. Returns 0
// on success, otherwise the status of the step that failed (create, set, or
// close, in that order of precedence).
int32_t WriteSetting(const char16_t* valueName, int32_t value);

}  // namespace sonquet::settings
