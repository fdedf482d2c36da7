#pragma once
#include <cstdint>
#include <memory>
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
// fail, reads find what its damage leaves findable. Nor is anything but a
// regular file (kErrorStoreNotAFile): SQLite never opens it. A store that
// stays locked longer than the wait (registry_wait.h) gives kErrorBusy.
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

// Several values written in one transaction: all of them or none. Begin
// creates the file if missing and waits for the store's write lock, which
// is held until Commit or destruction; destruction without Commit keeps
// nothing, and removes a file Begin created.
class RegistryWriteTransaction {
 public:
  explicit RegistryWriteTransaction(std::string filePath);
  ~RegistryWriteTransaction();
  RegistryWriteTransaction(const RegistryWriteTransaction&) = delete;
  RegistryWriteTransaction& operator=(const RegistryWriteTransaction&) = delete;

  int32_t Begin();
  // Sets a value, creating its key and the key's parents. After Begin only.
  int32_t WriteValue(uint32_t root, std::string_view keyPath, std::string_view name,
                     uint32_t type, std::span<const uint8_t> data);
  int32_t Commit();

 private:
  struct Session;
  std::string filePath_;
  bool created_ = false;
  std::unique_ptr<Session> session_;
};

}  // namespace sonquet::platform::emulated
