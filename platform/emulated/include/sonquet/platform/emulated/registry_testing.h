#pragma once
// Test hooks of the emulated registry: fault injection and a call recorder,
// so tests of higher layers can check how they use the registry and how
// they cope with its failures. Hooks are process-wide and thread-safe.

#include <cstdint>
#include <string>
#include <vector>

namespace sonquet::platform::emulated {

enum class RegistryOperation { kOpen, kCreate, kQuery, kSet, kClose };

inline constexpr int kEveryCall = -1;

// The next `callCount` calls of `operation` (or all of them, kEveryCall)
// return `status` without touching the store. A faulted open or create
// sets its result to null; a faulted close still releases the handle.
// Replaces any fault pending for the same operation.
void InjectRegistryFault(RegistryOperation operation, int32_t status, int callCount = kEveryCall);
void ClearRegistryFaults();

struct RegistryCallRecord {
  RegistryOperation operation = RegistryOperation::kOpen;
  uint32_t access = 0;    // open and create
  std::string name;       // subkey (open, create) or value name (query, set)
  uint32_t type = 0;      // set
  uint32_t dataSize = 0;  // set: bytes given; query: buffer size on entry
  int32_t status = 0;     // what the call returned
};

// Starting discards earlier records.
void StartRecordingRegistryCalls();
void StopRecordingRegistryCalls();
// Returns the records made so far, oldest first, and forgets them.
std::vector<RegistryCallRecord> TakeRecordedRegistryCalls();

}  // namespace sonquet::platform::emulated
