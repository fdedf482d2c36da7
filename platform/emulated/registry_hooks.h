#pragma once
// The registry API's side of the test hooks in registry_testing.h.

#include <cstdint>
#include <optional>

#include "sonquet/platform/emulated/registry_testing.h"

namespace sonquet::platform::emulated {

// The status to return instead of running the call, if a fault is pending.
std::optional<int32_t> TakeInjectedFault(RegistryOperation operation);

// No-op unless recording; `name` may be null.
void RecordRegistryCall(RegistryOperation operation, uint32_t access, const char16_t* name,
                        uint32_t type, uint32_t dataSize, int32_t status);

}  // namespace sonquet::platform::emulated
