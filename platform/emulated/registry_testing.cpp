/*
 * Test hooks that make chosen registry operations fail with a given status, and that record calls
 * while recording is on. Pending faults sit in one slot per operation, and records in a vector,
 * both behind one mutex. Two atomic flags let the registry side skip that mutex when nothing is
 * pending or recording.
 */
#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include "registry_hooks.h"
#include "sonquet/platform/emulated/registry_testing.h"
#include "sonquet/platform/emulated/utf16.h"

namespace sonquet::platform::emulated {
namespace {

struct PendingFault {
  int32_t status = 0;
  // Zero means no fault for this operation; a positive count drops by one on each call that takes
  // the fault.
  int remainingCalls = 0;  // kEveryCall: until cleared
};

// One slot for each operation, indexed from 0 up to kClose.
constexpr size_t kOperationCount = static_cast<size_t>(RegistryOperation::kClose) + 1;

// The flags spare normal runs the mutex on every registry call.
std::atomic<bool> gAnyFaultPending{false};
std::atomic<bool> gRecording{false};

std::mutex gHooksMutex;
std::array<PendingFault, kOperationCount> gPendingFaults;
std::vector<RegistryCallRecord> gRecords;

bool AnyFaultPendingLocked() {
  for (const PendingFault& fault : gPendingFaults) {
    if (fault.remainingCalls != 0) return true;
  }
  return false;
}

}  // namespace

void InjectRegistryFault(RegistryOperation operation, int32_t status, int callCount) {
  std::lock_guard lock(gHooksMutex);
  // A negative count becomes kEveryCall, and a count of 0 clears this operation. The flag is
  // recomputed because other slots may still be pending.
  gPendingFaults[static_cast<size_t>(operation)] = {status, callCount < 0 ? kEveryCall : callCount};
  gAnyFaultPending = AnyFaultPendingLocked();
}

void ClearRegistryFaults() {
  std::lock_guard lock(gHooksMutex);
  gPendingFaults = {};
  gAnyFaultPending = false;
}

void StartRecordingRegistryCalls() {
  std::lock_guard lock(gHooksMutex);
  gRecords.clear();
  gRecording = true;
}

void StopRecordingRegistryCalls() {
  std::lock_guard lock(gHooksMutex);
  gRecording = false;
}

std::vector<RegistryCallRecord> TakeRecordedRegistryCalls() {
  std::lock_guard lock(gHooksMutex);
  return std::exchange(gRecords, {});
}

std::optional<int32_t> TakeInjectedFault(RegistryOperation operation) {
  if (!gAnyFaultPending) return std::nullopt;
  std::lock_guard lock(gHooksMutex);
  PendingFault& fault = gPendingFaults[static_cast<size_t>(operation)];
  if (fault.remainingCalls == 0) return std::nullopt;
  // A count of 2 fails two calls, and the third runs normally. A negative count is never
  // decremented.
  if (fault.remainingCalls > 0 && --fault.remainingCalls == 0) {
    gAnyFaultPending = AnyFaultPendingLocked();
  }
  return fault.status;
}

void RecordRegistryCall(RegistryOperation operation, uint32_t access, const char16_t* name,
                        uint32_t type, uint32_t dataSize, int32_t status) {
  if (!gRecording) return;
  // The record is built, with its UTF-16 conversion, before the lock is taken. The flag is checked
  // again under the lock, so nothing is added after StopRecordingRegistryCalls returns.
  RegistryCallRecord record{operation, access, Utf16ToUtf8(NulTerminatedView(name)), type,
                            dataSize, status};
  std::lock_guard lock(gHooksMutex);
  if (gRecording) gRecords.push_back(std::move(record));
}

}  // namespace sonquet::platform::emulated
