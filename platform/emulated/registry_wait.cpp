#include "sonquet/platform/emulated/registry_wait.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "registry_lock_wait.h"

namespace sonquet::platform::emulated {
namespace {

// Long enough to outlast any other writer's transaction, which is short.
constexpr std::chrono::milliseconds kDefaultWait{10000};
constexpr std::chrono::milliseconds kLongestWait{24 * 60 * 60 * 1000};
// Short enough that giving up on Ctrl-C feels immediate.
constexpr std::chrono::milliseconds kPollInterval{20};

std::atomic<RegistryWaitAbandoned> gAbandoned{nullptr};

// $SONQUET_REGISTRY_WAIT_MS when it is a whole number of milliseconds in
// range, else the default.
std::chrono::milliseconds WaitLimit() {
  const char* text = std::getenv("SONQUET_REGISTRY_WAIT_MS");
  if (text == nullptr) return kDefaultWait;
  const std::string_view digits(text);
  long long milliseconds = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
  if (error != std::errc() || end != digits.data() + digits.size() || milliseconds < 0 ||
      milliseconds > kLongestWait.count()) {
    return kDefaultWait;
  }
  return std::chrono::milliseconds(milliseconds);
}

}  // namespace

void SetRegistryWaitAbandoned(RegistryWaitAbandoned abandoned) { gAbandoned = abandoned; }

int WaitForLockedStore(void* state, int attempts) {
  auto& wait = *static_cast<LockWait*>(state);
  const auto now = std::chrono::steady_clock::now();
  if (attempts == 0) wait = {now, WaitLimit()};
  const RegistryWaitAbandoned abandoned = gAbandoned;
  if (abandoned != nullptr && abandoned()) return 0;
  const auto left = wait.limit - (now - wait.start);
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  std::this_thread::sleep_for(
      std::min<std::chrono::steady_clock::duration>(left, kPollInterval));
  return 1;
}

}  // namespace sonquet::platform::emulated
