#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "sonquet/adapters/ported_instance.h"

// A host that automates a control moves it a little every block. A new
// design must take over the running filter, not restart it from silence:
// restarting drops the output towards zero for a sample, a click in every
// block.

namespace sonquet::adapters {
namespace {

constexpr int32_t kRate = 48000;
constexpr uint32_t kFrames = 2 * kRate;    // the ramp's length
constexpr uint32_t kBlock = 64;            // frames between moves
constexpr uint32_t kSettled = kRate / 10;  // the start's own transient, left out

struct Move {
  const char* what;
  Effect effect;
  double toneHz;
  float from[kMostControls];  // frequency, gain, type, q
  float to[kMostControls];
};

// Each on a stable design all the way.
const Move kMoves[] = {
    {"bass boost corner 50 to 70 Hz", Effect::kBassBoost, 40, {50, 12}, {70, 12}},
    {"bass boost gain 0 to 15 dB", Effect::kBassBoost, 60, {100, 0}, {100, 15}},
    {"peaking centre 500 Hz to 2 kHz", Effect::kVariableFilters, 1000, {500, 9, 7, 1}, {2000, 9, 7, 1}},
    {"peaking Q 0.5 to 4", Effect::kVariableFilters, 1000, {1000, 6, 7, 0.5f}, {1000, 6, 7, 4}},
    {"lowpass corner 2 kHz to 500 Hz", Effect::kVariableFilters, 300, {2000, 0, 1, 0.7f}, {500, 0, 1, 0.7f}},
    {"high shelf gain -12 to 12 dB", Effect::kVariableFilters, 1000, {2000, -12, 6, 1}, {2000, 12, 6, 1}},
    {"low shelf corner 80 to 300 Hz", Effect::kVariableFilters, 150, {80, 9, 5, 1}, {300, 9, 5, 1}},
};

// A -18 dBFS sine, clear of clipping at every setting here, through the
// mono plug-in, its controls moved one even step a block from `start` to
// `end` of the way from the move's `from` to its `to`; as 24-bit samples.
std::vector<int64_t> Ramp(const Move& move, double start, double end) {
  const PortLayout layout{move.effect, 1, ControlCount(move.effect)};
  PortedInstance instance(layout, kRate);
  float controls[kMostControls];
  for (uint32_t c = 0; c < layout.controlCount; ++c) instance.ConnectPort(2 + c, &controls[c]);
  std::vector<float> samples(kFrames);
  for (uint32_t f = 0; f < kFrames; ++f) {
    const double phase = 2 * std::numbers::pi * move.toneHz * f / kRate;
    samples[f] = static_cast<float>(0.125 * std::sin(phase));
  }
  for (uint32_t first = 0; first < kFrames; first += kBlock) {
    const double way = start + (end - start) * first / (kFrames - kBlock);
    for (uint32_t c = 0; c < layout.controlCount; ++c) {
      controls[c] = static_cast<float>(move.from[c] + (move.to[c] - move.from[c]) * way);
    }
    instance.ConnectPort(0, samples.data() + first);
    instance.ConnectPort(1, samples.data() + first);
    instance.Run(kBlock);
  }
  std::vector<int64_t> wide;
  for (const float s : samples) wide.push_back(static_cast<int64_t>(s * 8388608.0f));
  return wide;
}

// The largest second difference after the start, in 24-bit steps: a
// sine's is its amplitude x (2 pi f / rate)^2, a step's the step itself.
int64_t LargestBend(const std::vector<int64_t>& y) {
  int64_t largest = 0;
  for (size_t n = kSettled; n < y.size(); ++n) {
    largest = std::max(largest, std::abs(y[n] - 2 * y[n - 1] + y[n - 2]));
  }
  return largest;
}

TEST(MovingControlsTest, AMovedControlBendsNoMoreThanItsSettingsStandingStill) {
  for (const Move& move : kMoves) {
    // A sweep may pass where the tone bends most: the settings at nine stops
    // along the way, each standing still.
    int64_t still = 0;
    for (int stop = 0; stop <= 8; ++stop) {
      still = std::max(still, LargestBend(Ramp(move, stop / 8.0, stop / 8.0)));
    }
    const int64_t moving = LargestBend(Ramp(move, 0, 1));
    // A little more than standing still is the move itself; a restart bends
    // by orders of magnitude more.
    EXPECT_LE(moving, still + still / 4 + 16) << move.what << ": still at most " << still;
  }
}

}  // namespace
}  // namespace sonquet::adapters
