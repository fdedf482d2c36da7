// y = acc >> 24 floors, a bias of half of y's unit per sample, which the
// recursion would multiply by its gain at DC, large for low corners at high
// rates. Each recursive kernel feeds the fraction it drops into the next
// sample's sum, so the floor leaves no offset; the level kernel has no
// recursion to amplify it and floors as it always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/filter_type.h"
#include "sonquet/dsp/variable_filters.h"

namespace sonquet::dsp {
namespace {

constexpr BassBoostParams kDefaultBoost{60, 15};

// Whole periods of 100 samples whose second half negates the first: a mean of
// exactly 0, and far above the 60 Hz corner at every rate here.
std::vector<int16_t> ZeroMeanTone(std::size_t periods) {
  std::vector<int16_t> samples(periods * 100);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t n = i % 100;
    const double v = std::round(8000.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(n % 50) / 100.0));
    samples[i] = static_cast<int16_t>(n < 50 ? v : -v);
  }
  return samples;
}

template <class Sample>
double Mean(const std::vector<Sample>& samples, std::size_t from) {
  double sum = 0.0;
  for (std::size_t i = from; i < samples.size(); ++i) sum += samples[i];
  return sum / static_cast<double>(samples.size() - from);
}

// The default boost at each rate, 16 and 24 bits: a zero-mean tone for two
// seconds, its mean over the second; then two seconds of silence, whose last
// half second must be silent.
TEST(FloorFeedback, NoOffsetWhilePlayingAndNoneHeldAfterwards) {
  for (int32_t rate : {44100, 96000, 192000}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    const auto frames = static_cast<std::size_t>(2 * rate);
    std::vector<int16_t> tone = ZeroMeanTone(frames / 100);
    std::vector<int32_t> wideTone(tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i) wideTone[i] = tone[i] * 256;
    std::vector<int16_t> silence(frames, 0);
    std::vector<int32_t> wideSilence(frames, 0);

    BiquadState state, wideState;
    const auto count = static_cast<int32_t>(tone.size());
    BassBoostProcess(state, kDefaultBoost, tone.data(), count, 1, 16, rate);
    BassBoostProcess24(wideState, kDefaultBoost, wideTone.data(), count, 1, rate);
    BassBoostProcess(state, kDefaultBoost, silence.data(), static_cast<int32_t>(frames), 1, 16, rate);
    BassBoostProcess24(wideState, kDefaultBoost, wideSilence.data(), static_cast<int32_t>(frames), 1,
                       rate);

    // 16 bits: what is left is the final floor to 16 bits, half a step.
    EXPECT_NEAR(Mean(tone, tone.size() / 2), -0.5, 0.05);
    EXPECT_NEAR(Mean(wideTone, wideTone.size() / 2), 0.0, 0.5);
    const std::size_t held = frames - static_cast<std::size_t>(rate / 2);
    const auto loudest = [held](const auto& samples) {
      int32_t most = 0;
      for (std::size_t i = held; i < samples.size(); ++i) most = std::max(most, std::abs(int32_t{samples[i]}));
      return most;
    };
    EXPECT_EQ(loudest(silence), 0) << "held " << silence.back();
    EXPECT_EQ(loudest(wideSilence), 0) << "held " << wideSilence.back() << " at 24 bits";
  }
}

// |H| at f in dB, from the design in double precision.
double DesignedGainDb(const BiquadDesign& d, double f, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
  const std::complex<double> z2 = z1 * z1;
  return 20.0 * std::log10(std::abs((d.b0 + d.b1 * z1 + d.b2 * z2) / (1.0 + d.a1 * z1 + d.a2 * z2)));
}

// The amplitude of the f component over samples [from, from + length).
double Amplitude(const std::vector<int16_t>& samples, std::size_t from, std::size_t length,
                 double f, double rate) {
  std::complex<double> sum;
  for (std::size_t i = from; i < from + length; ++i) {
    sum += static_cast<double>(samples[i]) *
           std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(i) / rate);
  }
  return 2.0 * std::abs(sum) / static_cast<double>(length);
}

// A quiet tone below a cut shelf's corner keeps the designed level: 20 Hz at
// -50 dBFS through 30 Hz, -10 dB at 44.1 kHz, measured over whole periods
// after a second of settling.
TEST(FloorFeedback, QuietBassComesOutAtTheDesignedLevel) {
  constexpr int32_t kRate = 44100;
  constexpr double kTone = 20.0;
  constexpr BassBoostParams kCut{30, -10};
  const double amplitude = 32768.0 * std::pow(10.0, -50.0 / 20.0);
  std::vector<int16_t> samples(3 * kRate);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(
        std::round(amplitude * std::sin(2.0 * std::numbers::pi * kTone * static_cast<double>(i) / kRate)));
  }
  const std::vector<int16_t> input = samples;
  BiquadState state;
  BassBoostProcess(state, kCut, samples.data(), static_cast<int32_t>(samples.size()), 1, 16, kRate);

  const std::size_t from = kRate, length = 2 * kRate;  // 40 periods
  const double measuredDb = 20.0 * std::log10(Amplitude(samples, from, length, kTone, kRate) /
                                              Amplitude(input, from, length, kTone, kRate));
  const double designedDb = DesignedGainDb(DesignBassShelf(kRate, 30, -10), kTone, kRate);
  EXPECT_NEAR(measuredDb, designedDb, 0.3);
}

// The level kernel floors each sample alone: a constant in gives a constant
// out, never a mix of two values averaging the exact level.
TEST(FloorFeedback, GlobalPreampStillFloorsEachSample) {
  BiquadState state;
  std::vector<int16_t> samples(2000, 1000);
  const VariableFiltersParams cut{1000, -3, static_cast<int32_t>(FilterType::kGlobalPreamp), 1.0};
  VariableFiltersProcess(state, cut, samples.data(), static_cast<int32_t>(samples.size()), 1, 16, 44100);
  const int64_t level = (int64_t{state.b0} * 1000 * 256) >> 24 >> 8;
  for (int16_t s : samples) ASSERT_EQ(s, level);
}

}  // namespace
}  // namespace sonquet::dsp
