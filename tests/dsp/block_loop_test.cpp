// The block loop against the sample-by-sample step, for every kernel, over
// coefficient words chosen for the loop's arithmetic rather than from designs:
// every sign pattern of b0, b1, b2 (the vectorised pass has one loop per
// pattern), magnitudes up to 2^31, and passes that must be redone saturating,
// at 16 and at 24 bits (x86-64 runs both through the vector pass, but for
// runs of a few frames), and at 24 bits a frame at a time too. And, on every
// target, the five-term words the vector pass runs each kernel as against the
// kernel's own sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "sample_step.h"
#include "signals.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/kernel.h"
#include "sonquet/dsp/stored_design.h"
#include "x86_64/vector_pass.h"

namespace {

using namespace sonquet;
using dsp::BiquadState;
using dsp::Kernel;

// The reference's sum for each kernel under test.
constexpr test::Sum SumOf(Kernel kernel) {
  switch (kernel) {
    case Kernel::kFiveTerm: return test::Sum::kFiveTerm;
    case Kernel::kSymmetric: return test::Sum::kSymmetric;
    case Kernel::kBandpass: return test::Sum::kBandpass;
    case Kernel::kPeaking: return test::Sum::kPeaking;
    case Kernel::kLevel: return test::Sum::kLevel;
    case Kernel::kSilence: return test::Sum::kSilence;
  }
  return test::Sum::kSilence;
}

struct Words {
  int32_t a1, a2, b0, b1, b2;
};

// A resonant pair of poles (radius about 0.875) under b0, b1, b2 of the given
// signs and magnitudes of 1.2, 0.67 and 0.46: near DC (a1 < -1), near Nyquist
// (a1 > 1) and in between, one error shaping each.
std::vector<Words> EverySignPattern() {
  std::vector<Words> words;
  for (int pattern = 0; pattern < 8; ++pattern) {
    const auto sign = [&](int bit) { return (pattern >> bit) & 1 ? -1 : 1; };
    const int32_t a1 = pattern % 3 == 0 ? -0x1C00000 : pattern % 3 == 1 ? 0x1C00000 : -0x0800000;
    words.push_back({a1, 0x0C40000, sign(0) * 0x1234567, sign(1) * 0x0ABCDEF,
                     sign(2) * 0x0765432});
  }
  return words;
}

std::vector<Words> Extremes() {
  return {
      {0, 0, 0, 0, 0},
      // Feed-forward words at the ends of the range: y fits for quiet input
      // and leaves 32 bits for loud input.
      {0, 0, INT32_MIN, INT32_MAX, INT32_MIN},
      {0, 0, INT32_MAX, INT32_MIN, INT32_MAX},
      // Everything at the ends: nearly every pass is redone.
      {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX},
      // y = -2^15 (s + s1 + s2): just past the 32-bit range, either way, when
      // three samples in a row are loud.
      {0, 0, INT32_MIN, INT32_MIN, INT32_MIN},
  };
}

BiquadState StateWith(const Words& w) {
  BiquadState state;
  state.a1 = w.a1;
  state.a2 = w.a2;
  state.b0 = w.b0;
  state.b1 = w.b1;
  state.b2 = w.b2;
  dsp::DeriveRecursion(state);
  state.recursionStable = true;  // the loop's arithmetic on any words
  // Histories left by earlier input, different per channel.
  state.x1[0] = 1234 * 256;
  state.x2[0] = -32768 * 256;
  state.y1[0] = 0x0123456;
  state.y2[0] = -0x0654321;
  state.x1[1] = -77 * 256;
  state.x2[1] = 32767 * 256;
  state.y1[1] = -0x1000000;
  state.y2[1] = 0x0FFFFFF;
  // And the fractions the floor left, the largest on channel 1.
  state.e1[0] = 0x0ABCDEF;
  state.e2[0] = 0x0123456;
  state.e1[1] = 0x0FFFFFF;
  state.e2[1] = 0x0FFFFFE;
  return state;
}

void ExpectSameHistories(const BiquadState& actual, const BiquadState& expected) {
  for (int ch = 0; ch < dsp::kMaxChannels; ++ch) {
    EXPECT_EQ(actual.x1[ch], expected.x1[ch]) << "channel " << ch;
    EXPECT_EQ(actual.x2[ch], expected.x2[ch]) << "channel " << ch;
    EXPECT_EQ(actual.y1[ch], expected.y1[ch]) << "channel " << ch;
    EXPECT_EQ(actual.y2[ch], expected.y2[ch]) << "channel " << ch;
    EXPECT_EQ(actual.e1[ch], expected.e1[ch]) << "channel " << ch;
    EXPECT_EQ(actual.e2[ch], expected.e2[ch]) << "channel " << ch;
    EXPECT_EQ(actual.zeroRun[ch], expected.zeroRun[ch]) << "channel " << ch;
  }
}

// Loud input of one sign makes y leave the 32-bit range one way only, so a
// pass is redone for that side alone. Words over the whole 32-bit range, which
// the 24-bit path takes as they are, reach the ends of the vector pass's
// offset inputs. Runs of zeros set a channel to silence within a pass, or
// (every other sample) only the left one of two.
enum class Signal { kQuiet, kLoud, kLoudNegative, kLoudPositive, kWholeWords, kZeroRuns,
                    kLeftSilent };

// 16-bit samples, or with kWide 24-bit ones.
template <bool kWide>
auto Input(Signal signal, std::size_t count, uint32_t seed) {
  const bool quiet = signal == Signal::kQuiet;
  auto samples = [&] {
    if constexpr (kWide) return test::Noise24(count, seed, quiet ? 8000 * 256 : 1 << 23);
    else return test::Noise(count, seed, quiet ? 8000 : 32768);
  }();
  using Sample = typename decltype(samples)::value_type;
  constexpr int32_t kMax = kWide ? (1 << 23) - 1 : 32767;
  if (signal == Signal::kWholeWords) {
    uint32_t state = seed;
    for (Sample& s : samples) {
      state = state * 1664525u + 1013904223u;
      s = static_cast<Sample>(state);
    }
    // And the two ends.
    samples.front() = static_cast<Sample>(INT32_MIN);
    samples.back() = static_cast<Sample>(INT32_MAX);
    return samples;
  }
  const auto zero = [&samples](std::size_t from, std::size_t to, std::size_t stride) {
    for (std::size_t i = from; i < std::min(to, samples.size()); i += stride) samples[i] = 0;
  };
  if (signal == Signal::kZeroRuns) {
    zero(20, 160, 1);
    zero(300, 1900, 1);
    zero(2100, 2110, 1);
  }
  if (signal == Signal::kLeftSilent) zero(100, 2200, 2);
  for (Sample& s : samples) {
    const int32_t magnitude = s < 0 ? -int32_t{s} : s;
    if (signal == Signal::kLoudNegative) s = static_cast<Sample>(-magnitude);
    if (signal == Signal::kLoudPositive) s = static_cast<Sample>(std::min(magnitude, kMax));
  }
  return samples;
}

template <class KernelConstant>
class BlockLoop : public testing::Test {};

template <Kernel k>
using KernelConstant = std::integral_constant<Kernel, k>;
using Kernels = testing::Types<KernelConstant<Kernel::kFiveTerm>, KernelConstant<Kernel::kSymmetric>,
                               KernelConstant<Kernel::kBandpass>, KernelConstant<Kernel::kPeaking>,
                               KernelConstant<Kernel::kLevel>, KernelConstant<Kernel::kSilence>>;
TYPED_TEST_SUITE(BlockLoop, Kernels);

// Format is dsp::Pcm16 (through the player's entry) or dsp::Pcm24.
template <Kernel k, class Format>
void ExpectTheSampleBySampleStep() {
  constexpr bool kWide = std::is_same_v<Format, dsp::Pcm24>;
  std::vector<Words> table = EverySignPattern();
  for (const Words& w : Extremes()) table.push_back(w);
  // No recursion and gains summing below 1, so even words over the whole
  // 32-bit range give a y that fits: a fast pass that is kept.
  table.push_back({0, 0, 0x0400000, -0x0300000, 0x0200000});
  table.push_back({0, 0, -0x0200000, 0x0400000, -0x0300000});
  // Frame counts around the four-sample round, the short runs that skip the
  // vector pass, the pass and two passes.
  const int32_t frameCounts[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 575, 576, 577, 1153};
  static_assert(dsp::detail::kShortRunFrames == 8);
  std::vector<Signal> signals = {Signal::kQuiet, Signal::kLoud, Signal::kLoudNegative,
                                 Signal::kLoudPositive, Signal::kZeroRuns, Signal::kLeftSilent};
  if (kWide) signals.push_back(Signal::kWholeWords);

  for (std::size_t row = 0; row < table.size(); ++row) {
    for (const Signal signal : signals) {
      for (int32_t channels : {1, 2}) {
        for (int32_t frames : frameCounts) {
          SCOPED_TRACE(testing::Message() << "row " << row << ", signal "
                                          << static_cast<int>(signal) << ", " << channels
                                          << " channels, " << frames << " frames");
          const auto input = Input<kWide>(signal, static_cast<std::size_t>(frames * channels),
                                          static_cast<uint32_t>(row + 1));

          BiquadState reference = StateWith(table[row]);
          auto expected = input;
          for (std::size_t i = 0; i < expected.size(); ++i) {
            const int ch = static_cast<int>(i % static_cast<std::size_t>(channels));
            if constexpr (kWide) expected[i] = test::ReferenceStep24(reference, ch, expected[i], SumOf(k));
            else expected[i] = test::ReferenceStep(reference, ch, expected[i], SumOf(k));
          }

          BiquadState state = StateWith(table[row]);
          auto actual = input;
          if constexpr (kWide) {
            ASSERT_EQ((dsp::FilterFrames<k, dsp::Pcm24>(state, actual.data(), frames, channels)),
                      frames);
          } else {
            ASSERT_EQ(dsp::FilterInterleaved<k>(state, actual.data(), frames, channels, 16), frames);
          }
          ASSERT_EQ(actual, expected);
          ExpectSameHistories(state, reference);
          if constexpr (kWide) {
            // With a float chain's headroom, y written whole: in blocks, and
            // a frame at a time, as a host running blocks of one gets it.
            BiquadState wholeReference = StateWith(table[row]);
            auto whole = input;
            for (std::size_t i = 0; i < whole.size(); ++i) {
              const int ch = static_cast<int>(i % static_cast<std::size_t>(channels));
              whole[i] = test::ReferenceStepWithHeadroom(wholeReference, ch, whole[i], SumOf(k));
            }
            const dsp::Filters24 filters = dsp::Filters24Of<k>(state.errorShaping);
            BiquadState blockwise = StateWith(table[row]);
            auto blocks = input;
            ASSERT_EQ(filters.frames(blockwise, blocks.data(), frames, channels), frames);
            ASSERT_EQ(blocks, whole);
            ExpectSameHistories(blockwise, wholeReference);
            BiquadState frameByFrame = StateWith(table[row]);
            auto framewise = input;
            for (int32_t f = 0; f < frames; ++f) {
              filters.frame[channels - 1](frameByFrame, framewise.data() + f * channels);
            }
            ASSERT_EQ(framewise, whole);
            ExpectSameHistories(frameByFrame, wholeReference);
          }
        }
      }
    }
  }
}

TYPED_TEST(BlockLoop, EqualsTheSampleBySampleStep) {
  ExpectTheSampleBySampleStep<TypeParam::value, dsp::Pcm16>();
}

TYPED_TEST(BlockLoop, EqualsTheSampleBySampleStepAt24Bits) {
  ExpectTheSampleBySampleStep<TypeParam::value, dsp::Pcm24>();
}

// The words are read off the sum at unit inputs, which gives the sum back
// only while it is linear in x and the histories modulo 2^64: held to it at
// inputs anywhere in their ranges.
TYPED_TEST(BlockLoop, FiveTermWordsGiveTheKernelsSum) {
  std::vector<Words> table = EverySignPattern();
  for (const Words& w : Extremes()) table.push_back(w);
  table.push_back({INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN});
  const auto wide = [](int64_t v) { return static_cast<uint64_t>(v); };
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const auto sample = [&next] {
    return static_cast<dsp::Word>(static_cast<int16_t>(next() >> 16)) * 256;
  };
  const auto y = [&next] { return static_cast<dsp::Word>(static_cast<int32_t>(next())); };

  for (std::size_t row = 0; row < table.size(); ++row) {
    const Words& w = table[row];
    const dsp::Coefficients c{w.a1, w.a2, w.b0, w.b1, w.b2};
    const dsp::detail::FiveTermWords words = dsp::detail::FiveTermWordsOf<TypeParam::value>(c);
    for (int i = 0; i < 200; ++i) {
      const dsp::Word x = sample();
      const dsp::History h{sample(), sample(), y(), y()};
      const uint64_t fiveTermSum = wide(words.b0) * wide(x) + wide(words.b1) * wide(h.x1) +
                                   wide(words.b2) * wide(h.x2) - wide(words.a1) * wide(h.y1) -
                                   wide(words.a2) * wide(h.y2);
      ASSERT_EQ(fiveTermSum, dsp::Sum<TypeParam::value>(c, x, h))
          << "row " << row << ", x " << x << ", x1 " << h.x1 << ", x2 " << h.x2 << ", y1 "
          << h.y1 << ", y2 " << h.y2;
    }
  }
}

}  // namespace
