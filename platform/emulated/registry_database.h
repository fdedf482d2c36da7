#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonquet::platform::emulated {

struct StoredValue {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

// The SQLite file behind the registry. Each call opens its own connection
// and runs one transaction, so threads and processes need no coordination
// beyond SQLite's file locks. Calls return platform status codes.
//
// Reads never create the file: a missing file is an empty store. A file
// that is not a store of ours is never written to; every call on it fails.
// Nor is a damaged store (one that fails SQLite's integrity check): writes
// fail, reads find what its damage leaves findable.
class RegistryDatabase {
 public:
  explicit RegistryDatabase(std::string filePath) : filePath_(std::move(filePath)) {}

  int32_t FindKey(uint32_t root, std::string_view path) const;
  // Creates the key and its missing parents in one transaction.
  int32_t CreateKey(uint32_t root, std::string_view path, bool* created) const;
  int32_t ReadValue(uint32_t root, std::string_view keyPath, std::string_view name,
                    StoredValue* value) const;
  int32_t WriteValue(uint32_t root, std::string_view keyPath, std::string_view name,
                     uint32_t type, std::span<const uint8_t> data) const;

 private:
  std::string filePath_;
};

}  // namespace sonquet::platform::emulated
