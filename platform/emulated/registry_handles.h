#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "sonquet/platform/handles.h"

namespace sonquet::platform::emulated {

inline constexpr uint32_t kCurrentUserRootValue = 0x80000001;

// Where a handle points: a root and a key path below it ("" for the root).
struct KeyLocation {
  uint32_t root = 0;
  std::string path;
};

// Roots are fixed handle values, never allocated or freed.
RegistryKey RootHandle(uint32_t rootValue);

// A new heap handle, live until ReleaseKeyHandle.
RegistryKey NewKeyHandle(KeyLocation location);

// Where a root or live handle points; nullopt for anything else, including
// handles already released.
std::optional<KeyLocation> LocateKeyHandle(RegistryKey key);

enum class ReleaseResult { kReleased, kRoot, kUnknown };
ReleaseResult ReleaseKeyHandle(RegistryKey key);

}  // namespace sonquet::platform::emulated
