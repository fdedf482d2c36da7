#pragma once
#include <cstdint>

#include "sonquet/platform/handles.h"
#include "sonquet/platform/status.h"

// The per-user registry: keys hold named values, each with a type code and
// raw bytes. Key paths use '\' as separator; key paths and value names
// compare case-insensitively. Every operation returns a status (status.h).
//
// Thread safety: any thread; every key handle is independent. Concurrent
// processes see each set value whole.

namespace sonquet::platform {

inline constexpr uint32_t kRegistryTypeDword = 4;  // 32-bit little-endian number
inline constexpr uint32_t kKeyAllAccess = 0xF003F;
inline constexpr uint32_t kKeyOptionOpenLink = 8;  // open a link key itself, not its target

inline constexpr uint32_t kKeyCreatedNew = 1;      // disposition of CreateRegistryKey
inline constexpr uint32_t kKeyOpenedExisting = 2;

// The current user's root key (root key value 0x80000001).
RegistryKey CurrentUserRoot();

// Opens an existing key below `root`. `options` is 0 or kKeyOptionOpenLink.
int32_t OpenRegistryKey(RegistryKey root, const char16_t* subKey, uint32_t options,
                        uint32_t access, RegistryKey* result);

// Creates a key (and any missing parents) or opens it if it exists.
// `keyClass` and `securityAttributes` are passed on to the system (the
// emulated backend ignores them); `disposition` may be null.
int32_t CreateRegistryKey(RegistryKey root, const char16_t* subKey, uint32_t reserved,
                          const char16_t* keyClass, uint32_t options, uint32_t access,
                          void* securityAttributes, RegistryKey* result,
                          uint32_t* disposition);

// Reads a value. On entry `*dataSize` is the size of `data` in bytes; on
// return it is the size of the stored data. A value larger than the buffer
// gives kErrorMoreData, and the buffer's contents are then unspecified (the
// emulated backend leaves them as they were); a smaller one fills only its
// first `*dataSize` bytes. `type` and `data` may be null; `reserved` must be.
int32_t QueryRegistryValue(RegistryKey key, const char16_t* valueName, uint32_t* reserved,
                           uint32_t* type, uint8_t* data, uint32_t* dataSize);

// Stores a value with the given type and bytes, replacing any earlier one.
int32_t SetRegistryValue(RegistryKey key, const char16_t* valueName, uint32_t reserved,
                         uint32_t type, const uint8_t* data, uint32_t dataSize);

// Closes a key opened or created above. Closing a root is a no-op.
int32_t CloseRegistryKey(RegistryKey key);

}  // namespace sonquet::platform
