/*
 * Backs an in-memory registry store with one SQLite connection held for this object's lifetime,
 * under a name built from the process id and a per-process counter, so two stores in one process
 * never share a name.
 */
#include "sonquet/platform/emulated/memory_registry_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>

#include "sonquet/platform/emulated/registry_path.h"

namespace sonquet::platform::emulated {

MemoryRegistryStore::MemoryRegistryStore() {
  // Unique within the process, which is as far as such a store reaches.
  static std::atomic<unsigned> counter{0};
  path_ = std::string(kMemoryStorePrefix) + "sonquet-" + std::to_string(::getpid()) + "-" +
          std::to_string(counter++);
  if (sqlite3_open_v2(MemoryStoreUri(path_).c_str(), &connection_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                      nullptr) != SQLITE_OK) {
    // SQLite may hand back a handle even when the open fails, so it is closed here, and a null
    // connection marks the store as unopened.
    sqlite3_close_v2(connection_);
    connection_ = nullptr;
  }
}

MemoryRegistryStore::~MemoryRegistryStore() { sqlite3_close_v2(connection_); }

}  // namespace sonquet::platform::emulated
