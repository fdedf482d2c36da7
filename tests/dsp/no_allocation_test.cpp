// Process calls must not allocate: they run on the audio thread. Global
// operator new and delete are replaced for this program so every allocation
// made while counting is seen (malloc itself is left to the sanitizers, which
// intercept it).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "signals.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/kernel.h"
#include "sonquet/dsp/variable_filters.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};

void* Allocate(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace sonquet::dsp {
namespace {

class CountAllocations {
 public:
  CountAllocations() {
    gAllocations = 0;
    gCounting = true;
  }
  ~CountAllocations() { gCounting = false; }
  int Seen() const { return gAllocations.load(); }
};

TEST(NoAllocation, CountingSeesAnAllocation) {
  CountAllocations count;
  auto* p = new int(1);
  delete p;
  EXPECT_EQ(count.Seen(), 1);
}

// Every call redesigns (a parameter or the rate changes each time), over both
// modules, every Variable Filters type, mono and stereo, 16 and 24 bits,
// buffers longer than a pass, and boosts large enough that passes are redone
// with saturation.
TEST(NoAllocation, ProcessNeverAllocatesWhateverTheParameters) {
  std::vector<int16_t> mono = test::Noise(3 * kBlockFrames + 7, 1);
  std::vector<int16_t> stereo = test::Noise(2 * (2 * kBlockFrames + 3), 2);
  std::vector<int32_t> wideMono = test::Noise24(3 * kBlockFrames + 7, 1, 1 << 23);
  std::vector<int32_t> wideStereo = test::Noise24(2 * (2 * kBlockFrames + 3), 2, 1 << 23);
  const int32_t rates[] = {8000, 22050, 44100, 48000};
  BiquadState state;

  CountAllocations count;
  for (int round = 0; round < 40; ++round) {
    const int32_t rate = rates[round % 4];
    const int32_t gain = round % 2 == 0 ? 12 + round : -6 - round;
    for (int channels = 1; channels <= 2; ++channels) {
      std::vector<int16_t>& buffer = channels == 1 ? mono : stereo;
      const auto frames = static_cast<int32_t>(buffer.size()) / channels;
      std::vector<int32_t>& wide = channels == 1 ? wideMono : wideStereo;
      BassBoostProcess(state, {40 + round, gain}, buffer.data(), frames, channels, 16, rate);
      BassBoostProcess24(state, {41 + round, gain}, wide.data(), frames, channels, rate);
      for (int32_t type = 0; type <= 8; ++type) {
        const VariableFiltersParams params{200 + 37 * round, gain, type, 0.05 + 0.1 * round};
        VariableFiltersProcess(state, params, buffer.data(), frames, channels, 16, rate);
        const VariableFiltersParams wideParams{201 + 37 * round, gain, type, 0.05 + 0.1 * round};
        VariableFiltersProcess24(state, wideParams, wide.data(), frames, channels, rate);
      }
    }
  }
  EXPECT_EQ(count.Seen(), 0);
}

}  // namespace
}  // namespace sonquet::dsp
