/*
 * Tests the bass-boost shelf through BassBoostProcess on 16-bit buffers, checking its designed
 * coefficient words, its filtering, its format gate and when it redesigns. A BiquadState holds
 * both the design (the words a1..b2, designOwner, and the rate, frequency and gain it was designed
 * for) and the per-channel histories x1, y1, y2. A call on the same state therefore continues
 * where the last one stopped. A call with no frames designs without filtering anything, and
 * several tests use it to get a designed state. Most tests compare a state fed in pieces, or after
 * a change, against a fresh state fed whole or against BiquadStep run one sample at a time.
 */
#include "sonquet/dsp/bass_boost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "reference_vectors.h"
#include "response_check.h"
#include "sample_step.h"
#include "signals.h"

namespace sonquet::dsp {
namespace {

namespace vectors = test::reference;

// The generated responses carry the same checksums as the default shelf.
static_assert(vectors::kDefaultShelfResponses.mono.checksum == vectors::kDefaultShelfNoise.mono);
static_assert(vectors::kDefaultShelfResponses.stereo.checksum ==
              vectors::kDefaultShelfNoise.stereo);

// The design test below expects these to be recorded as 60 Hz and 15 dB.
constexpr BassBoostParams kDefaultBoost{vectors::kDefaultFrequencyHz, vectors::kDefaultGainDb};
constexpr int32_t kRate = vectors::kSampleRate;

// Passes the vector's size as the frame count, with one channel and 16 bits, and returns what
// BassBoostProcess returns. The split test expects that to be the frame count.
int32_t ProcessMono(BiquadState& state, BassBoostParams params, std::vector<int16_t>& samples,
                    int32_t sampleRate = kRate) {
  return BassBoostProcess(state, params, samples.data(), static_cast<int32_t>(samples.size()), 1,
                          16, sampleRate);
}

// An empty buffer still designs. The stored words must equal the reference table exactly, and the
// owner, rate, frequency and gain recorded here are what later calls compare to decide whether to
// design again.
TEST(BassBoostDesign, DefaultShelfStoresTheKnownWords) {
  BiquadState state;
  std::vector<int16_t> none;
  ProcessMono(state, kDefaultBoost, none);
  const vectors::CoefficientWords& words = vectors::kDefaultShelfWords;
  EXPECT_EQ(state.a1, words.a1);
  EXPECT_EQ(state.a2, words.a2);
  EXPECT_EQ(state.b0, words.b0);
  EXPECT_EQ(state.b1, words.b1);
  EXPECT_EQ(state.b2, words.b2);
  EXPECT_EQ(state.designOwner, DesignOwner::kBassBoost);
  EXPECT_EQ(state.lastSampleRate, kRate);
  EXPECT_EQ(state.lastFrequency, 60);
  EXPECT_EQ(state.lastGain, 15);
}

// Each channel layout gets its own fresh state. Stereo treats the noise as interleaved pairs, so
// it runs half as many frames.
TEST(BassBoostDesign, DefaultShelfNoiseChecksumsStandForEveryWord) {
  std::vector<int16_t> noise(vectors::kNoiseSamples);
  vectors::FillNoise(noise);
  const auto samples = static_cast<int32_t>(noise.size());
  for (int32_t channels : {1, 2}) {
    BiquadState state;
    std::vector<int16_t> output = noise;
    BassBoostProcess(state, kDefaultBoost, output.data(), samples / channels, channels, 16, kRate);
    const vectors::NoiseResponses& expected = vectors::kDefaultShelfResponses;
    EXPECT_TRUE(test::MatchesResponse(output, channels == 1 ? expected.mono : expected.stereo))
        << channels << " channels";
  }

  // One step off in any word changes the checksum.
  BiquadState designed;
  BassBoostProcess(designed, kDefaultBoost, nullptr, 0, 1, 16, kRate);
  // The state is taken by value, so each checksum starts from the same designed words and
  // histories. Only the changed word differs between runs.
  const auto steppedChecksum = [&noise](BiquadState state) {
    std::vector<int16_t> output = noise;
    for (int16_t& s : output) s = test::BiquadStep(state, 0, s);
    return vectors::Checksum(output);
  };
  // This first proves the one-sample step alone reproduces the mono checksum. Without it, a
  // changed checksum below could come from the step itself rather than from the changed word.
  ASSERT_EQ(steppedChecksum(designed), vectors::kDefaultShelfNoise.mono);
  // Walks the five coefficient words through pointers to members and nudges each by -1 and +1.
  for (int32_t BiquadState::*word : {&BiquadState::a1, &BiquadState::a2, &BiquadState::b0,
                                     &BiquadState::b1, &BiquadState::b2}) {
    for (int32_t step : {-1, 1}) {
      BiquadState changed = designed;
      changed.*word += step;
      EXPECT_NE(steppedChecksum(changed), vectors::kDefaultShelfNoise.mono)
          << "word " << designed.*word << " moved by " << step;
    }
  }
}

TEST(BassBoostDesign, ZeroDbIsTransparentWheneverB0IsUnity) {
  // At 0 dB the shelf's numerator equals its denominator; b0 lands on 2^24 or
  // one below it, and at 2^24 the filter must pass every sample unchanged.
  const int32_t rates[] = {8000, 22050, 44100, 48000, 96000};
  const int32_t frequencies[] = {20, 60, 440, 1000, 5000, 21932};
  int transparentDesigns = 0;
  for (int32_t rate : rates) {
    for (int32_t frequency : frequencies) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, corner " << frequency);
      BiquadState state;
      std::vector<int16_t> samples = test::Noise(2000, rate + frequency);
      const std::vector<int16_t> input = samples;
      ProcessMono(state, {frequency, 0}, samples, rate);
      EXPECT_EQ(state.b1, state.a1);
      EXPECT_EQ(state.b2, state.a2);
      // 16777216 is 2^24. Any other b0 at 0 dB fails at once, before the transparency check.
      ASSERT_TRUE(state.b0 == 16777216 || state.b0 == 16777215) << state.b0;
      if (state.b0 == 16777216) {
        ++transparentDesigns;
        EXPECT_EQ(samples, input);
      }
    }
  }
  // Guards against every combination landing one below 2^24, which would leave the
  // unchanged-output check never run.
  EXPECT_GT(transparentDesigns, 0);
}

TEST(BassBoostFiltering, FirstSampleFromClearedHistories) {
  for (const vectors::SampleCase& c : vectors::kDefaultShelfFirstSamples) {
    BiquadState state;
    std::vector<int16_t> samples = {c.input};
    ProcessMono(state, kDefaultBoost, samples);
    EXPECT_EQ(samples[0], c.output) << "input " << c.input;
  }
}

// For each constant input, the first outputs must match the table. The output must reach the rail
// exactly at kRail and stay there to frame 399.
TEST(BassBoostFiltering, ConstantInputRampsIntoSaturation) {
  constexpr std::size_t kRail = vectors::kDefaultShelfRailFrame;
  for (const vectors::ConstantInputRamp& c : vectors::kDefaultShelfRamps) {
    SCOPED_TRACE(c.input);
    BiquadState state;
    std::vector<int16_t> samples(400, c.input);
    ProcessMono(state, kDefaultBoost, samples);
    for (std::size_t i = 0; i < c.firstOutputs.size(); ++i) EXPECT_EQ(samples[i], c.firstOutputs[i]);
    // Without this check, a rail reached earlier than kRail would still pass the loop below.
    EXPECT_NE(samples[kRail - 1], c.rail) << "the frame before is still below the rail";
    for (std::size_t i = kRail; i < samples.size(); ++i) ASSERT_EQ(samples[i], c.rail) << i;
    // The history keeps the unsaturated result.
    if (c.input > 0) {
      EXPECT_GT(state.y1[0], 8388352);
    } else {
      EXPECT_LT(state.y1[0], -8388608);
    }
  }
}

TEST(BassBoostFiltering, OutputDoesNotDependOnHowTheBufferIsSplit) {
  // Each row: a signal run whole in one call, and again in calls of `block`
  // frames (the last one shorter).
  struct Split {
    int32_t frames;
    int32_t block;
  };
  const Split splits[] = {{3000, 1},    {3000, 2},    {3000, 7},    {3000, 500},
                          {3000, 575},  {3000, 576},  {3000, 577},  {3000, 1000},
                          {3000, 1152}, {3000, 2999},
                          // Passes of 576 and 424 against two calls of 500.
                          {1000, 500}};
  // Every split takes its slice from one noise signal, so splits differ only in how they are cut.
  const std::vector<int16_t> signal = test::Noise(3000, 7);
  for (const Split& split : splits) {
    SCOPED_TRACE(testing::Message() << split.frames << " frames in calls of " << split.block);
    const std::vector<int16_t> input(signal.begin(), signal.begin() + split.frames);
    BiquadState wholeState;
    std::vector<int16_t> whole = input;
    ASSERT_EQ(ProcessMono(wholeState, kDefaultBoost, whole), split.frames);

    BiquadState state;
    std::vector<int16_t> parts = input;
    // The last call takes whatever is left. For example, 3000 frames in calls of 1152 run as 1152,
    // 1152 and 696.
    for (int32_t start = 0; start < split.frames; start += split.block) {
      const int32_t frames = std::min(split.block, split.frames - start);
      ASSERT_EQ(BassBoostProcess(state, kDefaultBoost, parts.data() + start, frames, 1, 16, kRate),
                frames);
    }
    EXPECT_EQ(parts, whole);
  }
}

// The right channel is all zeros. Its output must stay zero, and the left must equal a mono run of
// the same signal, so the channels share no history.
TEST(BassBoostFiltering, StereoChannelZeroMatchesMonoAndSilenceStaysSilent) {
  const std::vector<int16_t> left = test::Noise(1500, 3);
  std::vector<int16_t> stereo;
  for (int16_t s : left) {
    stereo.push_back(s);
    stereo.push_back(0);
  }
  BiquadState monoState;
  std::vector<int16_t> mono = left;
  ProcessMono(monoState, kDefaultBoost, mono);

  BiquadState stereoState;
  EXPECT_EQ(BassBoostProcess(stereoState, kDefaultBoost, stereo.data(), 1500, 2, 16, kRate), 1500);
  for (std::size_t i = 0; i < left.size(); ++i) {
    ASSERT_EQ(stereo[2 * i], mono[i]) << i;
    ASSERT_EQ(stereo[2 * i + 1], 0) << i;
  }
}

// Each unsupported or empty format returns its table result and leaves every sample as it was.
TEST(BassBoostFormat, UnsupportedOrEmptyBuffersAreLeftAlone) {
  for (const vectors::FormatCase& c : vectors::kUntouchedFormats) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.channels << " ch, " << c.bits);
    BiquadState state;
    std::vector<int16_t> samples(vectors::kUntouchedBuffer.begin(),
                                 vectors::kUntouchedBuffer.end());
    const std::vector<int16_t> before = samples;
    EXPECT_EQ(BassBoostProcess(state, kDefaultBoost, samples.data(), c.frames, c.channels, c.bits,
                               kRate),
              c.result);
    EXPECT_EQ(samples, before);
  }
}

// The warm-up leaves a nonzero y1, so the later zero shows the histories really were cleared.
TEST(BassBoostRedesign, RunsBeforeTheFormatGate) {
  BiquadState state;
  std::vector<int16_t> samples = test::Noise(100, 5);
  ProcessMono(state, kDefaultBoost, samples);
  ASSERT_NE(state.y1[0], 0);

  // A new rate on an 8-bit buffer: designed and cleared, nothing filtered.
  std::vector<int16_t> eightBit = {100, 200};
  // The return value is the frame count even though an 8-bit buffer is not filtered.
  EXPECT_EQ(BassBoostProcess(state, kDefaultBoost, eightBit.data(), 2, 1, 8, 48000), 2);
  EXPECT_EQ(eightBit, (std::vector<int16_t>{100, 200}));
  EXPECT_EQ(state.lastSampleRate, 48000);
  EXPECT_EQ(state.y1[0], 0);
  EXPECT_EQ(state.x1[0], 0);

  // The next 16-bit call at that rate filters from those cleared histories
  // without designing again.
  BiquadState reference;
  std::vector<int16_t> expected = {1000, 1000};
  ProcessMono(reference, kDefaultBoost, expected, 48000);
  std::vector<int16_t> actual = {1000, 1000};
  // The rate now matches what was recorded, so no redesign happens. Matching a fresh 48000 Hz
  // state shows the histories cleared by the 8-bit call were used as they were.
  ProcessMono(state, kDefaultBoost, actual, 48000);
  EXPECT_EQ(actual, expected);
}

// Each case warms the state up and then changes one input, or hands the design to the other
// module. The next output must equal a cleared state's, so any one of these changes alone restarts
// the histories.
TEST(BassBoostRedesign, AnyChangeOrAnotherOwnerRestartsTheHistories) {
  struct Case {
    const char* what;
    void (*change)(BiquadState&, BassBoostParams&, int32_t&);
  };
  const Case cases[] = {
      {"other module designed last",
       [](BiquadState& s, BassBoostParams&, int32_t&) {
         s.designOwner = DesignOwner::kVariableFilters;
       }},
      {"new frequency", [](BiquadState&, BassBoostParams& p, int32_t&) { p.frequencyHz = 61; }},
      {"new gain", [](BiquadState&, BassBoostParams& p, int32_t&) { p.gainDb = 14; }},
      {"new rate", [](BiquadState&, BassBoostParams&, int32_t& rate) { rate = 48000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BiquadState state;
    BassBoostParams params = kDefaultBoost;
    int32_t rate = kRate;
    std::vector<int16_t> warmUp = test::Noise(300, 9);
    ProcessMono(state, params, warmUp, rate);
    c.change(state, params, rate);

    std::vector<int16_t> fresh = {1000, -1000, 500};
    BiquadState cleared;
    std::vector<int16_t> expected = fresh;
    ProcessMono(cleared, params, expected, rate);
    ProcessMono(state, params, fresh, rate);
    EXPECT_EQ(fresh, expected);
    // The call takes the design back for bass boost, even after the other module owned it.
    EXPECT_EQ(state.designOwner, DesignOwner::kBassBoost);
  }
}

TEST(BassBoostRedesign, UnchangedInputsKeepTheHistoriesRunning) {
  BiquadState state;
  std::vector<int16_t> first = {10000, 10000};
  ProcessMono(state, kDefaultBoost, first);
  std::vector<int16_t> second = {10000};
  ProcessMono(state, kDefaultBoost, second);
  // This is the third output of the first ramp row. It matches only if the second call carried on
  // from the first call's histories.
  EXPECT_EQ(second[0], vectors::kDefaultShelfRamps[0].firstOutputs[2]);
}

TEST(BassBoostFiltering, HugeBoostSaturatesInsteadOfWrapping) {
  // +60 dB at DC takes y past the 32-bit range; wrapping would flip the
  // output's sign. Overflow lands mid-pass, so the pass is redone.
  BiquadState state;
  std::vector<int16_t> samples(5000, 10000);
  ProcessMono(state, {1000, 60}, samples);
  // firstRail records the first frame at 32767. Every frame before and after it must stay
  // positive, which a wrapped y would break.
  int firstRail = -1;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_GT(samples[i], 0) << i;
    if (firstRail < 0 && samples[i] == 32767) firstRail = static_cast<int>(i);
  }
  ASSERT_GE(firstRail, 0);
  // Allows up to 50 frames of settling after the first rail frame. From then on the output must
  // stay pinned at the rail.
  for (std::size_t i = static_cast<std::size_t>(firstRail) + 50; i < samples.size(); ++i) {
    ASSERT_EQ(samples[i], 32767) << i;
  }
  // The history itself is clamped at the 32-bit limit rather than wrapped.
  EXPECT_EQ(state.y1[0], INT32_MAX);
}

TEST(BassBoostFiltering, SaturatedPassesMatchTheSampleBySampleStep) {
  // Whatever the split, the block loop (fast pass, redo on overflow) agrees
  // with BiquadStep run one sample at a time.
  const std::vector<int16_t> signal = test::Noise(4000, 21, 32767);
  const BassBoostParams boosts[] = {{1000, 60}, {21932, 50}, {60, 15}, {200, -30}};
  for (BassBoostParams boost : boosts) {
    SCOPED_TRACE(testing::Message() << boost.frequencyHz << " Hz " << boost.gainDb << " dB");
    BiquadState reference;
    std::vector<int16_t> nothing;
    // Designs only. The reference state's words and cleared histories then drive BiquadStep over
    // the whole signal.
    ProcessMono(reference, boost, nothing);
    std::vector<int16_t> expected = signal;
    for (int16_t& s : expected) s = test::BiquadStep(reference, 0, s);

    // Splits of one frame, an odd 333, 576, and the whole 4000 in one call each must match the
    // stepped output sample for sample.
    for (int32_t block : {1, 333, 576, 4000}) {
      BiquadState state;
      std::vector<int16_t> actual = signal;
      for (std::size_t start = 0; start < actual.size(); start += static_cast<std::size_t>(block)) {
        const auto frames = static_cast<int32_t>(std::min<std::size_t>(block, actual.size() - start));
        BassBoostProcess(state, boost, actual.data() + start, frames, 1, 16, kRate);
      }
      ASSERT_EQ(actual, expected) << "block " << block;
      // The histories must also end equal, so a later call would continue identically.
      EXPECT_EQ(state.y1[0], reference.y1[0]);
      EXPECT_EQ(state.y2[0], reference.y2[0]);
    }
  }
}

TEST(BassBoostDesign, DegenerateRateDesignsWithoutUndefinedBehaviour) {
  // A rate of 0 makes the angle infinite or NaN: every word becomes 0 and
  // the output silent, with no undefined conversion on the way.
  const int32_t frequencies[] = {0, 60, INT32_MAX, INT32_MIN};
  for (int32_t frequency : frequencies) {
    BiquadState state;
    std::vector<int16_t> samples = {1000, -1000};
    // Each corner frequency, including 0 and both int32 extremes, is paired with rate 0. The
    // output must be silence for all of them.
    ProcessMono(state, {frequency, 15}, samples, 0);
    EXPECT_EQ(samples, (std::vector<int16_t>{0, 0})) << frequency;
  }
}

}  // namespace
}  // namespace sonquet::dsp
