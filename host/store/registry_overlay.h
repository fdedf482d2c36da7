#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "store/parameters.h"
#include "store/stored_parameters.h"
#include "sonquet/platform/emulated/memory_registry_store.h"

// The run-only store the process command puts in front of the user's. The
// library reads its settings in init and writes them in quit, from whichever
// store SONQUET_REGISTRY names at that moment, so a run's parameters reach it
// exactly as stored settings do.

namespace sonquet::host {

// While alive, SONQUET_REGISTRY names a store in memory holding the user's
// stored values with the run's overrides written over them. The user's
// store is read, never written, unless SaveToUserStore() is called.
class RegistryOverlay {
 public:
  // A store that exists but cannot be read gives the defaults, with a
  // warning naming the values used; not when `saving`, as the save then
  // fails naming the store.
  explicit RegistryOverlay(const ParameterSet& overrides, bool saving = false);
  ~RegistryOverlay();  // restores the environment; the run's store goes with it
  RegistryOverlay(const RegistryOverlay&) = delete;
  RegistryOverlay& operator=(const RegistryOverlay&) = delete;

  // Writes what the run's store holds (the values the module's quit stored
  // there) into the user's store, creating it if missing, in a transaction
  // that holds the store until CommitSave keeps the values or the overlay
  // goes, keeping none. Fails (RuntimeFailure, or the HostError of a signal
  // during the wait for the store) when the user's store cannot take them:
  // none named, not a store of ours, damaged, read-only, busy, a full disk.
  void StageSave();
  void CommitSave();
  const std::filesystem::path& userStore() const { return userStore_; }

 private:
  void RestoreEnvironment() const;

  std::optional<std::string> userVariable_;  // SONQUET_REGISTRY as the user had it
  std::filesystem::path userStore_;
  platform::emulated::MemoryRegistryStore runStore_;
  std::optional<StagedParameters> save_;  // after runStore_: goes first
};

}  // namespace sonquet::host
