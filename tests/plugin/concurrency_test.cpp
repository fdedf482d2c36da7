// A dialog changes the shared parameters on its own thread while audio runs
// on another; every field must be read and written whole. The point of this
// test is under ThreadSanitizer, which reports a field accessed in parts or
// without synchronisation. Elsewhere it checks what it can: every design
// comes from values the dialog wrote, and the last values written are what
// the next call designs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "load_time_state.h"
#include "sonquet/plugin/entry_point.h"
#include "sonquet/plugin/library_state.h"

namespace sonquet::plugin {
namespace {

TEST(SharedParamsConcurrency, DialogWritesWhileAudioProcesses) {
  ResetToLoadTimeState();
  DSPModule& boost = *OrvennaGetDSPModule(0, 0);
  DSPModule& filters = *OrvennaGetDSPModule(0, 1);
  settings::SharedParams& params = LibraryParams();
  const dsp::BiquadState& state = LibraryBiquadState();
  // Within what the dialog writes from the first call on.
  params.frequency = 20;
  params.gain = -15;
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
    ASSERT_GE(state.lastFrequency, 20);
    ASSERT_LE(state.lastFrequency, 2019);
    ASSERT_GE(state.lastGain, -15);
    ASSERT_LE(state.lastGain, 14);
    ASSERT_GE(state.lastType, 0);
    ASSERT_LE(state.lastType, 7);
  }
  done = true;
  dialog.join();

  // The dialog has stopped: the next call of each module designs what it
  // wrote last.
  for (DSPModule* module : {&boost, &filters}) {
    ASSERT_EQ(module->process(buffer.data(), 256, 2, 16, 44100), 256);
    EXPECT_EQ(state.lastFrequency, params.frequency.load());
    EXPECT_EQ(state.lastGain, params.gain.load());
  }
  EXPECT_EQ(state.lastType, params.type.load());
}

}  // namespace
}  // namespace sonquet::plugin
