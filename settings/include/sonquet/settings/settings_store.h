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

// Stores `value` as a 32-bit number, creating the key when needed. Returns 0
// on success, otherwise the status of the step that failed (create, set, or
// close, in that order of precedence).
int32_t WriteSetting(const char16_t* valueName, int32_t value);

}  // namespace sonquet::settings
