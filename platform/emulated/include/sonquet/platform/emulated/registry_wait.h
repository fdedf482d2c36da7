#pragma once
// How long a registry call waits for a store another program holds locked:
// $SONQUET_REGISTRY_WAIT_MS milliseconds, else 10 s, read on every call. A
// call that gives up returns kErrorBusy.

namespace sonquet::platform::emulated {

// Polled while waiting; true gives up at once (a host stopping on Ctrl-C).
// Null (the default) waits out the whole time. Any thread; process-wide.
using RegistryWaitAbandoned = bool (*)();
void SetRegistryWaitAbandoned(RegistryWaitAbandoned abandoned);

}  // namespace sonquet::platform::emulated
