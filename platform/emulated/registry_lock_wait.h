#pragma once
// The wait of every store connection for a lock another holds.
#include <chrono>

namespace sonquet::platform::emulated {

struct LockWait {
  std::chrono::steady_clock::time_point start;  // of the current wait
  std::chrono::milliseconds limit{};             // its length, read as it starts
};

// SQLite's busy handler (`state` is a LockWait): 1 to try the lock again
// after a short sleep, 0 to give up (the wait's time is out, or abandoned).
int WaitForLockedStore(void* state, int attempts);

}  // namespace sonquet::platform::emulated
