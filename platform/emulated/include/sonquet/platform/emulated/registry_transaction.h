#pragma once
// Several values written to the current user's store as one: all of them or
// none, as a single write of the registry is. For callers that save a set of
// values together (the host's settings); Linux only.
#include <cstdint>
#include <memory>
#include <span>

namespace sonquet::platform::emulated {

class RegistryWriteTransaction;

class RegistryTransaction {
 public:
  RegistryTransaction();
  // Without Commit, nothing is kept; a store Begin created is removed.
  ~RegistryTransaction();
  RegistryTransaction(const RegistryTransaction&) = delete;
  RegistryTransaction& operator=(const RegistryTransaction&) = delete;

  // Opens the store the environment names now (creating it if missing) and
  // waits for its write lock, which is then held until Commit or
  // destruction. Returns a platform status (status.h).
  int32_t Begin();
  // Sets a value of the key `keyPath` below the current user's root,
  // creating the key. After a successful Begin only.
  int32_t SetValue(const char16_t* keyPath, const char16_t* valueName, uint32_t type,
                   std::span<const uint8_t> data);
  int32_t Commit();

 private:
  std::unique_ptr<RegistryWriteTransaction> transaction_;
};

}  // namespace sonquet::platform::emulated
