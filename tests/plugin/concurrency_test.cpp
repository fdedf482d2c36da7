// A dialog changes the shared parameters on its own thread while audio runs
// on another; every field must be read and written whole (clean under TSan).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sonquet/plugin/entry_point.h"
#include "sonquet/plugin/library_state.h"

namespace sonquet::plugin {
namespace {

TEST(SharedParamsConcurrency, DialogWritesWhileAudioProcesses) {
  DSPModule& boost = *OrvennaGetDSPModule(0, 0);
  DSPModule& filters = *OrvennaGetDSPModule(0, 1);
  settings::SharedParams& params = LibraryParams();
  std::atomic<bool> done{false};

  std::thread dialog([&] {
    for (int32_t i = 0; !done.load(); ++i) {
      params.frequency.store(20 + i % 2000, std::memory_order_relaxed);
      params.gain.store(i % 30 - 15, std::memory_order_relaxed);
      params.type.store(i % 8, std::memory_order_relaxed);
    }
  });

  std::vector<int16_t> buffer(2 * 256, 1000);
  for (int call = 0; call < 2000; ++call) {
    DSPModule& module = call % 2 ? boost : filters;
    ASSERT_EQ(module.process(buffer.data(), 256, 2, 16, 44100), 256);
  }
  done = true;
  dialog.join();
}

}  // namespace
}  // namespace sonquet::plugin
