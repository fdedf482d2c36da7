// Designs whose recursion cannot be stable (most corners at or above half the
// sample rate) leave the samples as they are instead of turning them into
// full-scale noise; every other design filters as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "sample_step.h"
#include "signals.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/filter_type.h"
#include "sonquet/dsp/stored_design.h"
#include "sonquet/dsp/variable_filters.h"

namespace sonquet::dsp {
namespace {

// Passed as the type to Process, where it selects BassBoostProcess; the type loop below starts
// here so Bass Boost is covered with every Variable Filters type.
constexpr int32_t kBassBoost = -1;  // in place of a Variable Filters type
// One gain and one Q for every design in this file, so whether a design is stable depends only on
// type, corner and rate.
constexpr int32_t kGainDb = 6;
constexpr double kQ = 0.7;

// Runs one 16-bit call and returns what the module returns, which the tests compare with the frame
// count; a vector that does not divide by channels loses its partial frame to the integer
// division.
int32_t Process(BiquadState& state, int32_t type, int32_t frequencyHz, int32_t sampleRate,
                std::vector<int16_t>& samples, int32_t channels = 1) {
  const auto frames = static_cast<int32_t>(samples.size()) / channels;
  if (type == kBassBoost) {
    return BassBoostProcess(state, {frequencyHz, kGainDb}, samples.data(), frames, channels, 16,
                            sampleRate);
  }
  return VariableFiltersProcess(state, {frequencyHz, kGainDb, type, kQ}, samples.data(), frames,
                                channels, 16, sampleRate);
}

// Both poles strictly inside the unit circle, on the stored Q24 words:
// |a2| < 1 and |a1| < 1 + a2.
bool StoredWordsAreStable(const BiquadState& state) {
  const int64_t one = int64_t{1} << 24;
  const int64_t a1 = state.a1;
  const int64_t a2 = state.a2;
  return std::llabs(a2) < one && std::llabs(a1) < one + a2;
}

// Each case stores a design whose first two values are a1 and a2 divided by 2^24, so the stored
// words come back exactly, as the first two asserts require, and the stability flag can be checked
// on chosen boundary words.
TEST(UnstableDesign, StoreDesignDecidesOnTheWordsStrictly) {
  constexpr int32_t kOne = 1 << 24;
  struct Case {
    int32_t a1, a2;
    bool stable;
  };
  const Case cases[] = {
      {0, 0, true},
      {0, kOne - 1, true},
      {0, kOne, false},
      {0, -kOne + 1, true},
      {0, -kOne, false},
      {2 * kOne - 2, kOne - 1, true},   // |a1| just below 1 + a2
      {2 * kOne - 1, kOne - 1, false},  // |a1| = 1 + a2: a pole on the circle
      {-2 * kOne + 2, kOne - 1, true},
      {-2 * kOne + 1, kOne - 1, false},
      {1, -kOne + 1, false},
      {INT32_MIN, INT32_MAX, false},
      {INT32_MAX, INT32_MIN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a1 " << c.a1 << ", a2 " << c.a2);
    BiquadState state;
    StoreDesign(state, {c.a1 / 16777216.0, c.a2 / 16777216.0, 1.0, 0.0, 0.0});
    ASSERT_EQ(state.a1, c.a1);
    ASSERT_EQ(state.a2, c.a2);
    EXPECT_EQ(state.recursionStable, c.stable);
  }
}

TEST(UnstableDesign, WordsOutsideTheStabilityTrianglePassTheSamplesThroughUntouched) {
  const int32_t rates[] = {8000, 11025, 22050, 32000};
  const std::vector<int16_t> input = test::Noise(1500, 5, 20000);
  int passedThrough = 0;
  int filtered = 0;
  for (int32_t rate : rates) {
    // Corners one below, at and one above half of each rate, and a fixed 21932 Hz that lies above
    // half of every rate in the list, so each rate yields designs on both sides.
    const int32_t frequencies[] = {rate / 2 - 1, rate / 2, (rate + 1) / 2, rate / 2 + 1, 21932};
    for (int32_t frequency : frequencies) {
      for (int32_t type = kBassBoost; type <= static_cast<int32_t>(FilterType::kPeaking); ++type) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, corner " << frequency << ", type " << type
                                        << " (-1: Bass Boost)");
        BiquadState state;
        std::vector<int16_t> output = input;
        ASSERT_EQ(Process(state, type, frequency, rate, output), 1500);
        // The same stability test as StoredWordsAreStable gives the expected outcome here,
        // independent of the state's own flag.
        if (!StoredWordsAreStable(state)) {
          ++passedThrough;
          EXPECT_EQ(output, input);
          continue;
        }
        ++filtered;
        // A stable design must change noise, so an accidental pass-through cannot satisfy the
        // exact match that follows.
        EXPECT_NE(output, input);
        // The same design, stepped sample by sample through its kernel.
        BiquadState designed;
        std::vector<int16_t> none;
        // A zero-frame call only designs the filter, leaving its histories clear for the
        // sample-by-sample reference.
        Process(designed, type, frequency, rate, none);
        std::vector<int16_t> stepped = input;
        for (int16_t& s : stepped) {
          s = type == kBassBoost ? test::BiquadStep(designed, 0, s)
                                 : test::VariableFilterStep(designed, 0, s);
        }
        EXPECT_EQ(output, stepped);
      }
    }
  }
  // Both counts must be nonzero, so neither branch of the loop can go untested.
  EXPECT_GT(passedThrough, 0);
  EXPECT_GT(filtered, 0);
}

TEST(UnstableDesign, PassingThroughCountsFramesAsFilteringDoes) {
  BiquadState state;
  std::vector<int16_t> samples = {100, -100, 200, -200};
  const std::vector<int16_t> input = samples;
  const int32_t lowpass = static_cast<int32_t>(FilterType::kLowpass);
  // Four samples in two channels are two frames; a 5 kHz lowpass at 8 kHz is above half the rate,
  // so the frames are counted and returned unchanged.
  EXPECT_EQ(Process(state, lowpass, 5000, 8000, samples, 2), 2);
  EXPECT_EQ(samples, input);
  // Zero and negative frame counts both return 0 and must leave the buffer untouched.
  EXPECT_EQ(VariableFiltersProcess(state, {5000, kGainDb, lowpass, kQ}, samples.data(), 0, 2, 16,
                                   8000),
            0);
  EXPECT_EQ(VariableFiltersProcess(state, {5000, kGainDb, lowpass, kQ}, samples.data(), -3, 2, 16,
                                   8000),
            0);
  EXPECT_EQ(samples, input);
}

TEST(UnstableDesign, QuietToneThroughALowpassAboveHalfTheRateStaysQuiet) {
  // 1 kHz at -20 dBFS in an 8 kHz file, lowpass at 5 kHz: once all but
  // every sample went to full scale.
  constexpr int32_t kRate = 8000;
  std::vector<int16_t> stereo;
  for (int i = 0; i < kRate; ++i) {
    const double phase = 2.0 * std::numbers::pi * 1000.0 * i / kRate;
    // An amplitude of 3277 is about a tenth of full scale, the -20 dB the comment above gives.
    const auto s = static_cast<int16_t>(std::lround(3277.0 * std::sin(phase)));
    stereo.push_back(s);
    stereo.push_back(s);
  }
  const std::vector<int16_t> input = stereo;
  BiquadState state;
  const auto lowpass = static_cast<int32_t>(FilterType::kLowpass);
  EXPECT_EQ(Process(state, lowpass, 5000, kRate, stereo, 2), kRate);
  int fullScale = 0;
  for (int16_t s : stereo) fullScale += (s == INT16_MAX || s == INT16_MIN) ? 1 : 0;
  EXPECT_EQ(fullScale, 0);
  EXPECT_EQ(stereo, input);
}

TEST(UnstableDesign, AStableDesignAfterAnUnstableOneFiltersFromClearedHistories) {
  for (int32_t type : {kBassBoost, static_cast<int32_t>(FilterType::kPeaking)}) {
    SCOPED_TRACE(type);
    BiquadState state;
    std::vector<int16_t> unstable = test::Noise(300, 3);
    // 4 kHz is exactly half of 8 kHz: this call designs on the unstable side first, before the
    // stable design that follows.
    Process(state, type, 4000, 8000, unstable);
    std::vector<int16_t> actual = test::Noise(300, 4);
    Process(state, type, 1000, 8000, actual);

    BiquadState fresh;
    std::vector<int16_t> expected = test::Noise(300, 4);
    Process(fresh, type, 1000, 8000, expected);
    EXPECT_EQ(actual, expected);
    // The stable design must actually change the noise, so matching a fresh state is not just two
    // pass-throughs agreeing.
    EXPECT_NE(actual, test::Noise(300, 4));
  }
}

// A state that keeps its histories across designs (the plug-ins') hands
// them from one stable design to the next; those an unstable design left
// behind, or that would meet one, are cleared as the player clears all.
TEST(UnstableDesign, KeptHistoriesRunOnOnlyFromAStableDesignToAStableOne) {
  // a1 = -1 and a2 = 0.5 sit inside the triangle; a2 = 1.5 makes |a2| at least 1, which is
  // unstable whatever a1 is.
  const BiquadDesign stable{-1.0, 0.5, 0.25, 0.5, 0.25};
  const BiquadDesign unstable{-1.0, 1.5, 0.25, 0.5, 0.25};
  struct Case {
    bool restart;
    const BiquadDesign& from;
    const BiquadDesign& to;
    bool kept;
  };
  const Case cases[] = {
      {true, stable, stable, false},
      {false, stable, stable, true},
      {false, stable, unstable, false},
      {false, unstable, stable, false},
  };
  for (const Case& c : cases) {
    BiquadState state;
    state.restartHistoriesOnRedesign = c.restart;
    StoreDesign(state, c.from);
    // Distinct nonzero values, offset by channel, so a field kept on the wrong channel or only
    // partly cleared fails the comparison.
    for (int ch = 0; ch < kMaxChannels; ++ch) {
      state.x1[ch] = 1 + ch;
      state.x2[ch] = 2 + ch;
      state.y1[ch] = 3 + ch;
      state.y2[ch] = 4 + ch;
      state.e1[ch] = 5 + ch;
      state.e2[ch] = 6 + ch;
      state.zeroRun[ch] = 7 + ch;
    }
    StoreDesign(state, c.to);
    const int32_t all[] = {state.x1[0], state.x2[0], state.y1[0], state.y2[0],
                           state.e1[0], state.e2[0], state.zeroRun[0],
                           state.x1[1], state.x2[1], state.y1[1], state.y2[1],
                           state.e1[1], state.e2[1], state.zeroRun[1]};
    const int32_t kept[] = {1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8};
    // Zero-initialised, the expected value of every field after a clear, including when restart is
    // set between two stable designs.
    const int32_t cleared[std::size(kept)] = {};
    EXPECT_TRUE(std::equal(std::begin(all), std::end(all), c.kept ? kept : cleared))
        << "restart " << c.restart << ", kept expected " << c.kept;
  }
}

}  // namespace
}  // namespace sonquet::dsp
