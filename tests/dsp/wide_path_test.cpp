// The 24-bit path of both effects: the same designs and kernels as the 16-bit
// path, fed the 24-bit sample itself and writing y limited to 24 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sample_step.h"
#include "signals.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/filter_type.h"
#include "sonquet/dsp/variable_filters.h"

namespace sonquet::dsp {
namespace {

// Selects the Bass Boost entry points in Process and Process24, which take no type.
constexpr int32_t kBassBoost = -1;  // in place of a Variable Filters type
// Upper bound of the type loop in Settings.
constexpr int32_t kUndefinedType = 9;

struct Setting {
  int32_t type, frequencyHz, gainDb, rate;
};

// Filters `frames` frames starting at frame `begin` of an interleaved buffer through the 16-bit
// entry point; Variable Filters always run at Q 0.7.
int32_t Process(BiquadState& state, const Setting& s, std::vector<int16_t>& samples, int32_t begin,
                int32_t frames, int32_t channels) {
  int16_t* const at = samples.data() + begin * channels;
  if (s.type == kBassBoost) {
    return BassBoostProcess(state, {s.frequencyHz, s.gainDb}, at, frames, channels, 16, s.rate);
  }
  return VariableFiltersProcess(state, {s.frequencyHz, s.gainDb, s.type, 0.7}, at, frames,
                                channels, 16, s.rate);
}

// The same over 32-bit samples holding 24-bit values; the 24-bit entry points take no bit depth.
int32_t Process24(BiquadState& state, const Setting& s, std::vector<int32_t>& samples,
                  int32_t begin, int32_t frames, int32_t channels) {
  int32_t* const at = samples.data() + begin * channels;
  if (s.type == kBassBoost) {
    return BassBoostProcess24(state, {s.frequencyHz, s.gainDb}, at, frames, channels, s.rate);
  }
  return VariableFiltersProcess24(state, {s.frequencyHz, s.gainDb, s.type, 0.7}, at, frames,
                                  channels, s.rate);
}

// Every type with Bass Boost and an undefined one, at rates from 8 to 192 kHz,
// low and high corners (5 kHz at 8 kHz gives designs that pass through), cut
// and boost.
std::vector<Setting> Settings() {
  std::vector<Setting> settings;
  for (int32_t type = kBassBoost; type <= kUndefinedType; ++type) {
    // Skips the value right after kPeaking, so the only type above it that runs is kUndefinedType.
    if (type == static_cast<int32_t>(FilterType::kPeaking) + 1) continue;
    for (int32_t rate : {8000, 44100, 96000, 192000}) {
      for (int32_t frequency : {60, 1000, 5000}) {
        for (int32_t gain : {-10, 15}) settings.push_back({type, frequency, gain, rate});
      }
    }
  }
  return settings;
}

// Compares all seven histories for every channel up to kMaxChannels, including channels the run
// does not use, so any stray write shows up.
void ExpectSameHistories(const BiquadState& actual, const BiquadState& expected) {
  for (int ch = 0; ch < kMaxChannels; ++ch) {
    EXPECT_EQ(actual.x1[ch], expected.x1[ch]) << "channel " << ch;
    EXPECT_EQ(actual.x2[ch], expected.x2[ch]) << "channel " << ch;
    EXPECT_EQ(actual.y1[ch], expected.y1[ch]) << "channel " << ch;
    EXPECT_EQ(actual.y2[ch], expected.y2[ch]) << "channel " << ch;
    EXPECT_EQ(actual.e1[ch], expected.e1[ch]) << "channel " << ch;
    EXPECT_EQ(actual.e2[ch], expected.e2[ch]) << "channel " << ch;
    EXPECT_EQ(actual.zeroRun[ch], expected.zeroRun[ch]) << "channel " << ch;
  }
}

// Two calls, the first ending inside a pass, so the histories carry across.
constexpr int32_t kFrames = 1500;
constexpr int32_t kFirstCall = 700;

// The wide path is fed the 16-bit noise times 256. After each call its histories must equal the
// narrow path's. Each 24-bit output shifted right by 8, which floors negatives, must equal the
// 16-bit output.
TEST(WidePath, FedSixteenBitSamplesItWritesTheYTheSixteenBitPathFloors) {
  for (const Setting& s : Settings()) {
    for (int32_t channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "type " << s.type << " (-1: Bass Boost), " << s.rate
                                      << " Hz, corner " << s.frequencyHz << ", " << s.gainDb
                                      << " dB, " << channels << " channels");
      const std::vector<int16_t> input =
          test::Noise(static_cast<std::size_t>(kFrames * channels), 7, 32768);
      std::vector<int16_t> narrow = input;
      std::vector<int32_t> wide(input.size());
      // Times 256 puts each value in the top 16 of the 24 bits; for example, -3 becomes -768.
      for (std::size_t i = 0; i < input.size(); ++i) wide[i] = input[i] * 256;

      BiquadState narrowState, wideState;
      // The second call resumes at frame 700 and takes the remaining 800 frames.
      const std::pair<int32_t, int32_t> calls[] = {{0, kFirstCall}, {kFirstCall, kFrames - kFirstCall}};
      for (const auto& [begin, frames] : calls) {
        ASSERT_EQ(Process(narrowState, s, narrow, begin, frames, channels), frames);
        ASSERT_EQ(Process24(wideState, s, wide, begin, frames, channels), frames);
        ExpectSameHistories(wideState, narrowState);
      }
      for (std::size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(narrow[i], wide[i] >> 8) << "sample " << i << ", 24-bit " << wide[i];
      }
    }
  }
}

// Full-range 24-bit noise goes through two calls. The result must equal the reference step run
// from a design-only state, using the sum form of the type (five-term for Bass Boost), and the
// final histories must match.
TEST(WidePath, EqualsTheReferenceStepOnTwentyFourBitInput) {
  for (const Setting& s : Settings()) {
    for (int32_t channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "type " << s.type << " (-1: Bass Boost), " << s.rate
                                      << " Hz, corner " << s.frequencyHz << ", " << s.gainDb
                                      << " dB, " << channels << " channels");
      const std::vector<int32_t> input =
          test::Noise24(static_cast<std::size_t>(kFrames * channels), 11, 1 << 23);
      std::vector<int32_t> actual = input;
      BiquadState state;
      ASSERT_EQ(Process24(state, s, actual, 0, kFirstCall, channels), kFirstCall);
      ASSERT_EQ(Process24(state, s, actual, kFirstCall, kFrames - kFirstCall, channels),
                kFrames - kFirstCall);

      BiquadState reference;
      std::vector<int32_t> none;
      Process24(reference, s, none, 0, 0, channels);  // the design alone
      const test::Sum sum = s.type == kBassBoost ? test::Sum::kFiveTerm : test::SumOfType(s.type);
      std::vector<int32_t> expected = input;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        // Interleaved samples alternate channels, so i mod channels picks the history the
        // reference steps.
        const int ch = static_cast<int>(i % static_cast<std::size_t>(channels));
        expected[i] = test::ReferenceStep24(reference, ch, expected[i], sum);
      }
      ASSERT_EQ(actual, expected);
      ExpectSameHistories(state, reference);
    }
  }
}

// More than two channels, zero or negative frames, and zero or negative channel counts all leave
// the samples untouched. The call returns the frame count when frames are positive and 0
// otherwise, for both Bass Boost and peaking.
TEST(WidePath, MoreThanTwoChannelsOrNoFramesAreLeftAlone) {
  struct Case {
    int32_t frames, channels, result;
  };
  const Case cases[] = {{2, 3, 2}, {1, 6, 1}, {0, 2, 0}, {-3, 1, 0}, {6, 0, 6}, {6, -1, 6}};
  for (int32_t type : {kBassBoost, static_cast<int32_t>(FilterType::kPeaking)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", " << c.frames << " frames, "
                                      << c.channels << " channels");
      std::vector<int32_t> samples = {100000, -200000, 300000, -400000, 500000, -600000};
      const std::vector<int32_t> before = samples;
      BiquadState state;
      EXPECT_EQ(Process24(state, {type, 1000, 12, 44100}, samples, 0, c.frames, c.channels),
                c.result);
      EXPECT_EQ(samples, before);
    }
  }
}

}  // namespace
}  // namespace sonquet::dsp
