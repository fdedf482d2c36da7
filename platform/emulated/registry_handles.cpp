/*
 * Hands out registry key handles. Roots are fixed numbers cast to handles. Every other key is a
 * heap RegistryKeyObject whose address is kept in a set guarded by a mutex. LocateKeyHandle and
 * ReleaseKeyHandle check that set before dereferencing or deleting, so a stale or foreign pointer
 * is rejected without being touched.
 */
#include "registry_handles.h"

#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace sonquet::platform {

struct RegistryKeyObject {
  emulated::KeyLocation location;
};

namespace emulated {
namespace {

// Callers may pass handles they already closed; looking every handle up
// here turns that into kErrorInvalidHandle instead of a use after free.
std::mutex gLiveHandlesMutex;
std::unordered_set<RegistryKey> gLiveHandles;

// Only the current-user root is recognised here; any other value goes on to the live-handle
// lookup.
std::optional<uint32_t> RootValueOf(RegistryKey key) {
  const auto value = reinterpret_cast<uintptr_t>(key);
  if (value == kCurrentUserRootValue) return kCurrentUserRootValue;
  return std::nullopt;
}

}  // namespace

RegistryKey RootHandle(uint32_t rootValue) {
  return reinterpret_cast<RegistryKey>(static_cast<uintptr_t>(rootValue));
}

RegistryKey NewKeyHandle(KeyLocation location) {
  auto key = std::make_unique<RegistryKeyObject>(RegistryKeyObject{std::move(location)});
  std::lock_guard lock(gLiveHandlesMutex);
  gLiveHandles.insert(key.get());
  return key.release();
}

std::optional<KeyLocation> LocateKeyHandle(RegistryKey key) {
  if (const auto root = RootValueOf(key)) return KeyLocation{*root, {}};
  std::lock_guard lock(gLiveHandlesMutex);
  if (!gLiveHandles.contains(key)) return std::nullopt;
  return key->location;
}

// The handle is erased under the lock and deleted after it. Since an erase succeeds once, two
// releases of the same handle give one kReleased and one kUnknown.
ReleaseResult ReleaseKeyHandle(RegistryKey key) {
  if (RootValueOf(key)) return ReleaseResult::kRoot;
  {
    std::lock_guard lock(gLiveHandlesMutex);
    if (gLiveHandles.erase(key) == 0) return ReleaseResult::kUnknown;
  }
  delete key;
  return ReleaseResult::kReleased;
}

}  // namespace emulated
}  // namespace sonquet::platform
