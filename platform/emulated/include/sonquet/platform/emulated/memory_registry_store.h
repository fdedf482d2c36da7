#pragma once
#include <string>

struct sqlite3;

namespace sonquet::platform::emulated {

// An empty settings store in this process's memory, alive as long as this
// object: point SONQUET_REGISTRY at path() and the registry uses it. Nothing
// of it reaches the disk, so nothing is left behind however the process ends.
class MemoryRegistryStore {
 public:
  MemoryRegistryStore();
  ~MemoryRegistryStore();
  MemoryRegistryStore(const MemoryRegistryStore&) = delete;
  MemoryRegistryStore& operator=(const MemoryRegistryStore&) = delete;

  // False when SQLite could not create it.
  bool ok() const { return connection_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  sqlite3* connection_ = nullptr;
};

}  // namespace sonquet::platform::emulated
