// Once the input stops, the output reaches exact digital silence and stays
// there. Quantisation residue in a recursion can otherwise sustain a cycle
// forever (a 0/-1 toggle in 16-bit output); each recursive kernel sets its
// state to zero after zerosToSilence zero inputs in a row, N, by when the
// exact filter's tail is far below one unit. Held here on designs, at 16 and
// 24 bits, mono and stereo, cut into calls of random sizes, against the
// independent sample step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

constexpr int32_t kBassBoost = -1;

struct Setting {
  int32_t type;  // a FilterType, or kBassBoost
  int32_t frequencyHz;
  int32_t gainDb;
  double q;
  int32_t rate;
};

// Settings that cycled forever under first-order error feedback, everyday
// ones, and the slow poles of low corners at high rates.
std::vector<Setting> KnownSettings() {
  using T = FilterType;
  const auto type = [](T t) { return static_cast<int32_t>(t); };
  return {
      {type(T::kPeaking), 1000, 24, 30.0, 44100},
      {type(T::kHighshelf), 10000, 6, 1.0, 44100},
      {type(T::kLowpass), 1000, 0, 0.71, 44100},
      {type(T::kLowpass), 5000, 12, 1.41, 48000},
      {type(T::kHighpass), 80, 0, 0.71, 48000},
      {type(T::kBandpass), 500, -6, 1.41, 44100},
      {type(T::kNotch), 3000, 0, 1.41, 44100},
      {type(T::kNotch), 15000, 0, 0.5, 44100},
      {type(T::kLowshelf), 200, 6, 1.0, 48000},
      {type(T::kHighshelf), 8000, -6, 1.0, 44100},
      {type(T::kPeaking), 250, -9, 1.0, 44100},
      {type(T::kPeaking), 50, 24, 30.0, 96000},
      {type(T::kLowpass), 30, 0, 10.0, 96000},
      {type(T::kPeaking), 19000, 12, 4.0, 44100},  // poles near Nyquist
      {kBassBoost, 60, 15, 1.0, 44100},
      {kBassBoost, 20, 15, 1.0, 96000},
  };
}

// Random designs over every type, rate and corner, Q up to 30.
std::vector<Setting> RandomSettings(std::size_t count) {
  uint32_t state = 2024;
  const auto unit = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1 << 24);
  };
  const int32_t rates[] = {8000, 22050, 44100, 48000, 96000, 192000};
  std::vector<Setting> settings;
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t rate = rates[static_cast<std::size_t>(unit() * std::size(rates))];
    const double highest = 0.45 * rate;
    settings.push_back({static_cast<int32_t>(unit() * 9) - 1,
                        static_cast<int32_t>(40.0 * std::pow(highest / 40.0, unit())),
                        static_cast<int32_t>(std::lround(unit() * 48.0 - 24.0)),
                        0.3 * std::pow(100.0, unit()), rate});
  }
  return settings;
}

// What a signal does before it stops: a tone at the corner, noise, a single
// step of one LSB, a constant.
enum class Ending { kTone, kNoise, kSingleStep, kConstant };

std::vector<int32_t> Before(Ending ending, const Setting& s, int32_t scale) {
  constexpr std::size_t kLength = 3000;
  std::vector<int32_t> samples(kLength);
  switch (ending) {
    case Ending::kTone:  // -26 dBFS
      for (std::size_t i = 0; i < kLength; ++i) {
        const double phase = 2.0 * std::numbers::pi * s.frequencyHz * static_cast<double>(i) / s.rate;
        samples[i] = static_cast<int32_t>(std::lround(1650.0 * std::sin(phase))) * scale;
      }
      break;
    case Ending::kNoise: {
      const std::vector<int16_t> noise = test::Noise(kLength, 7, 12000);
      for (std::size_t i = 0; i < kLength; ++i) samples[i] = noise[i] * scale;
      break;
    }
    case Ending::kSingleStep: samples.assign(1, 1); break;
    case Ending::kConstant: samples.assign(kLength, -1000 * scale); break;
  }
  return samples;
}

// Designs `s` on `state` without filtering anything.
void Design(BiquadState& state, const Setting& s) {
  if (s.type == kBassBoost) {
    BassBoostProcess24(state, {s.frequencyHz, s.gainDb}, nullptr, 0, 1, s.rate);
  } else {
    VariableFiltersProcess24(state, {s.frequencyHz, s.gainDb, s.type, s.q}, nullptr, 0, 1, s.rate);
  }
}

test::Sum SumOf(const Setting& s) {
  return s.type == kBassBoost ? test::Sum::kFiveTerm : test::SumOfType(s.type);
}

// The stream through the engine in calls of random sizes, 16-bit samples
// through the player's entry, 24-bit ones through the 24-bit one.
template <class Sample>
std::vector<Sample> InRandomCalls(const Setting& s, std::vector<Sample> samples, int32_t channels,
                                  uint32_t seed) {
  BiquadState state;
  const auto frames = static_cast<int32_t>(samples.size()) / channels;
  for (int32_t done = 0; done < frames;) {
    seed = seed * 1664525u + 1013904223u;
    const int32_t call = std::min<int32_t>(frames - done, 1 + static_cast<int32_t>(seed >> 21));
    Sample* at = samples.data() + static_cast<std::ptrdiff_t>(done) * channels;
    if constexpr (sizeof(Sample) == 2) {
      if (s.type == kBassBoost) BassBoostProcess(state, {s.frequencyHz, s.gainDb}, at, call, channels, 16, s.rate);
      else VariableFiltersProcess(state, {s.frequencyHz, s.gainDb, s.type, s.q}, at, call, channels, 16, s.rate);
    } else {
      if (s.type == kBassBoost) BassBoostProcess24(state, {s.frequencyHz, s.gainDb}, at, call, channels, s.rate);
      else VariableFiltersProcess24(state, {s.frequencyHz, s.gainDb, s.type, s.q}, at, call, channels, s.rate);
    }
    done += call;
  }
  return samples;
}

template <class Sample>
void ExpectSilentAfterTheRun(const Setting& s, bool wide) {
  BiquadState designed;
  Design(designed, s);
  if (!designed.recursionStable) return;  // passes its input through: silence stays silence
  const int64_t n = test::ZerosToSilence(designed.a1, designed.a2);
  ASSERT_GE(n, 64);
  ASSERT_EQ(n, designed.zerosToSilence);
  const int32_t scale = wide ? 256 : 1;

  for (const Ending ending : {Ending::kTone, Ending::kNoise, Ending::kSingleStep, Ending::kConstant}) {
    for (int32_t channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "ending " << static_cast<int>(ending) << ", " << channels
                                      << " channels, N " << n);
      // The right channel stops 37 frames after the left, the other way up.
      const std::vector<int32_t> left = Before(ending, s, scale);
      const std::size_t lastFrame = left.size() - 1 + (channels == 2 ? 37 : 0);
      const std::size_t frames = lastFrame + static_cast<std::size_t>(n) + 500;
      std::vector<Sample> input(frames * static_cast<std::size_t>(channels), 0);
      for (std::size_t i = 0; i < left.size(); ++i) {
        input[i * static_cast<std::size_t>(channels)] = static_cast<Sample>(left[i]);
        if (channels == 2) input[(i + 37) * 2 + 1] = static_cast<Sample>(-left[i]);
      }

      BiquadState reference = designed;
      ClearHistories(reference);
      std::vector<Sample> expected = input;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const int ch = static_cast<int>(i % static_cast<std::size_t>(channels));
        if constexpr (sizeof(Sample) == 2) expected[i] = test::ReferenceStep(reference, ch, expected[i], SumOf(s));
        else expected[i] = test::ReferenceStep24(reference, ch, expected[i], SumOf(s));
      }
      const std::vector<Sample> actual = InRandomCalls(s, input, channels, static_cast<uint32_t>(n));
      ASSERT_EQ(actual, expected);

      // Silent from N frames after each channel's last nonzero input.
      for (int ch = 0; ch < channels; ++ch) {
        std::size_t last = 0;
        for (std::size_t f = 0; f < frames; ++f) {
          if (input[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)] != 0) last = f;
        }
        for (std::size_t f = last + static_cast<std::size_t>(n); f < frames; ++f) {
          ASSERT_EQ(actual[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)], 0)
              << "channel " << ch << ", frame " << f << ", " << f - last << " after the input stopped";
        }
      }
    }
  }
}

std::vector<Setting> AllSettings() {
  std::vector<Setting> settings = KnownSettings();
  for (const Setting& s : RandomSettings(40)) settings.push_back(s);
  return settings;
}

TEST(ReturnToSilence, SixteenBitOutputIsExactlyZeroFromNSamplesAfterTheInputStops) {
  for (const Setting& s : AllSettings()) {
    SCOPED_TRACE(testing::Message() << "type " << s.type << " (-1: Bass Boost), " << s.frequencyHz
                                    << " Hz, " << s.gainDb << " dB, Q " << s.q << ", " << s.rate
                                    << " Hz");
    ExpectSilentAfterTheRun<int16_t>(s, false);
  }
}

TEST(ReturnToSilence, TwentyFourBitOutputIsExactlyZeroFromNSamplesAfterTheInputStops) {
  for (const Setting& s : AllSettings()) {
    SCOPED_TRACE(testing::Message() << "type " << s.type << " (-1: Bass Boost), " << s.frequencyHz
                                    << " Hz, " << s.gainDb << " dB, Q " << s.q << ", " << s.rate
                                    << " Hz");
    ExpectSilentAfterTheRun<int32_t>(s, true);
  }
}

// N, and the fractions fed back, as the a words decide them: the defaults'
// figure, the floor of 64, and one shaping on each side of |a1| = 1.
TEST(ReturnToSilence, TheZeroRunAndTheShapingFollowFromTheAWords) {
  BiquadState state;
  Design(state, {kBassBoost, 60, 15, 1.0, 44100});
  EXPECT_EQ(state.zerosToSilence, 8185);
  EXPECT_EQ(state.errorShaping, ErrorShaping::kSecondOrder);
  EXPECT_EQ(ZerosToSilence(0, 0), 64);
  EXPECT_EQ(ErrorShapingFor(-(1 << 24) - 1), ErrorShaping::kSecondOrder);
  EXPECT_EQ(ErrorShapingFor(-(1 << 24)), ErrorShaping::kFirstOrder);
  EXPECT_EQ(ErrorShapingFor(1 << 24), ErrorShaping::kFirstOrder);
  EXPECT_EQ(ErrorShapingFor((1 << 24) + 1), ErrorShaping::kDcAndNyquist);
  EXPECT_EQ(ZerosToSilence(-(1 << 25), 1 << 24), INT32_MAX);  // unstable: never
}

}  // namespace
}  // namespace sonquet::dsp
