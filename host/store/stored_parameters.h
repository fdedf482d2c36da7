#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "store/parameters.h"
#include "sonquet/platform/emulated/registry_transaction.h"

// The effect parameters in the settings store the library uses: the one
// SONQUET_REGISTRY names at the moment of the call, else the user's.

namespace sonquet::host {

// The store the library uses with the current environment (the emulated
// registry's own rule); empty when none can be named.
std::filesystem::path UserStorePath();

// UserStorePath(), or a RuntimeFailure "<what>: no settings store ..." when
// the environment names none.
std::filesystem::path RequireUserStorePath(const std::string& what);

// What the current store holds for each setting; a setting that is not
// stored (or a store that is missing or unreadable) has no value. A busy
// store is not an empty one: a RuntimeFailure ("store busy"), or the
// HostError of the signal that cut the wait short.
ParameterSet ReadStoredParameters();

// Why the current store, which exists, cannot be read (not a store of this
// version, damaged, unreadable, not a regular file): the library then reads
// the defaults from it. Nothing when it reads or is missing.
std::optional<std::string> UnreadableStoreReason();

// The given values written into the current store in one transaction,
// which holds the store's write lock until Commit keeps the values or
// destruction drops them. Each step throws a RuntimeFailure naming
// `storeName` when the store cannot take the values, or the HostError of a
// signal that cut a wait for the store short.
class StagedParameters {
 public:
  StagedParameters(const ParameterSet& values, std::string storeName);
  void Commit();

 private:
  [[noreturn]] void Fail(int32_t status) const;

  std::string storeName_;
  platform::emulated::RegistryTransaction transaction_;
};

// Writes each given value into the current store, all or none; throws as
// StagedParameters does.
void WriteStoredParameters(const ParameterSet& values, const std::string& storeName);

}  // namespace sonquet::host
