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
  int remainingCalls = 0;  // kEveryCall: until cleared
};

constexpr size_t kOperationCount = static_cast<size_t>(RegistryOperation::kClose) + 1;

// The flags spare normal runs the mutex on every registry call.
std::atomic<bool> anyFaultPending{false};
std::atomic<bool> recording{false};

std::mutex hooksMutex;
std::array<PendingFault, kOperationCount> pendingFaults;
std::vector<RegistryCallRecord> records;

bool AnyFaultPendingLocked() {
  for (const PendingFault& fault : pendingFaults) {
    if (fault.remainingCalls != 0) return true;
  }
  return false;
}

}  // namespace

void InjectRegistryFault(RegistryOperation operation, int32_t status, int callCount) {
  std::lock_guard lock(hooksMutex);
  pendingFaults[static_cast<size_t>(operation)] = {status, callCount < 0 ? kEveryCall : callCount};
  anyFaultPending = AnyFaultPendingLocked();
}

void ClearRegistryFaults() {
  std::lock_guard lock(hooksMutex);
  pendingFaults = {};
  anyFaultPending = false;
}

void StartRecordingRegistryCalls() {
  std::lock_guard lock(hooksMutex);
  records.clear();
  recording = true;
}

void StopRecordingRegistryCalls() {
  std::lock_guard lock(hooksMutex);
  recording = false;
}

std::vector<RegistryCallRecord> TakeRecordedRegistryCalls() {
  std::lock_guard lock(hooksMutex);
  return std::exchange(records, {});
}

std::optional<int32_t> TakeInjectedFault(RegistryOperation operation) {
  if (!anyFaultPending) return std::nullopt;
  std::lock_guard lock(hooksMutex);
  PendingFault& fault = pendingFaults[static_cast<size_t>(operation)];
  if (fault.remainingCalls == 0) return std::nullopt;
  if (fault.remainingCalls > 0 && --fault.remainingCalls == 0) {
    anyFaultPending = AnyFaultPendingLocked();
  }
  return fault.status;
}

void RecordRegistryCall(RegistryOperation operation, uint32_t access, const char16_t* name,
                        uint32_t type, uint32_t dataSize, int32_t status) {
  if (!recording) return;
  RegistryCallRecord record{operation, access, Utf16ToUtf8(NulTerminatedView(name)), type,
                            dataSize, status};
  std::lock_guard lock(hooksMutex);
  if (recording) records.push_back(std::move(record));
}

}  // namespace sonquet::platform::emulated
