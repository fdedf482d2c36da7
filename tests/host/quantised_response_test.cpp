// How far the Q24 words a module runs move its response from the design,
// from its settings and rate alone: where the words cannot hold the design
// the departure is found, with its place; where they can, nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "plot/module_design.h"
#include "plot/quantised_response.h"
#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/filter_type.h"
#include "sonquet/plugin/dsp_module.h"

namespace sonquet::test {
namespace {

using dsp::FilterType;

constexpr int32_t kBassBoost = plugin::kBassBoostModuleIndex;
constexpr int32_t kVariableFilters = plugin::kVariableFiltersModuleIndex;
constexpr double kSilence = -INFINITY;

dsp::VariableFiltersParams Filter(FilterType type, int32_t frequencyHz, int32_t gainDb,
                                  double q) {
  return {frequencyHz, gainDb, static_cast<int32_t>(type), q};
}

struct DepartureCase {
  const char* what;
  int32_t moduleIndex;
  dsp::VariableFiltersParams params;
  int32_t sampleRate;
  bool departs;
  double departureDb;  // words minus design; kSilence: the words output nothing
  double frequencyHz;  // where; 0: anywhere (a flat departure)
  double toleranceDb = 0.02;
};

TEST(QuantisedResponseDeparture, FindsWhereTheWordsCannotHoldTheDesign) {
  const DepartureCase cases[] = {
      // The poles sit so near 1 that the words move the shelf's corner.
      {"bass boost 20 Hz +15 dB at 384 kHz", kBassBoost, {20, 15, 0, 1.0}, 384000, true, 0.79,
       40.7},
      {"bass boost 20 Hz +30 dB at 384 kHz", kBassBoost, {20, 30, 0, 1.0}, 384000, true, 2.64,
       20.0},
      // b0, b1 and b2 each a fraction of a Q24 step: all truncate to 0.
      {"lowpass 20 Hz -24 dB at 96 kHz", kVariableFilters,
       Filter(FilterType::kLowpass, 20, -24, 1.0), 96000, true, kSilence, 0.0},
      // b0 = 2 and b1 = 5 steps where the design has 2.5 and 5.0.
      {"lowpass 20 Hz +15 dB Q 0.71 at 384 kHz", kVariableFilters,
       Filter(FilterType::kLowpass, 20, 15, 0.71), 384000, true, -1.86, 28.5},
      // b0 alone, beyond the words' range of +-128: held at 42.1 dB.
      {"global preamp +50 dB", kVariableFilters, Filter(FilterType::kGlobalPreamp, 1000, 50, 1.0),
       44100, true, -7.86, 0.0},
      // The words move this notch's zero from 20 Hz to about 30 Hz, where
      // the design is flat: how deep the words' zero reads depends on how
      // near to it a point falls.
      {"notch 20 Hz -50 dB Q 5 at 44.1 kHz", kVariableFilters,
       Filter(FilterType::kNotch, 20, -50, 5.0), 44100, true, -60.0, 30.5, 20.0},

      {"peaking 1 kHz +6 dB Q 1", kVariableFilters, Filter(FilterType::kPeaking, 1000, 6, 1.0),
       44100, false, 0, 0},
      {"peaking 1 kHz +12 dB Q 100", kVariableFilters,
       Filter(FilterType::kPeaking, 1000, 12, 100.0), 48000, false, 0, 0},
      {"notch 1 kHz at 48 kHz", kVariableFilters, Filter(FilterType::kNotch, 1000, 0, 1.0), 48000,
       false, 0, 0},
      // Its zero moves by a hair of its width, which near the zero alone
      // swings the dB by tens.
      {"notch 50 Hz at 48 kHz", kVariableFilters, Filter(FilterType::kNotch, 50, 0, 1.0), 48000,
       false, 0, 0},
      {"notch 100 Hz Q 10 at 48 kHz", kVariableFilters, Filter(FilterType::kNotch, 100, 0, 10.0),
       48000, false, 0, 0},
      {"lowpass 1 kHz", kVariableFilters, Filter(FilterType::kLowpass, 1000, 0, 0.71), 44100,
       false, 0, 0},
      {"highpass 1 kHz", kVariableFilters, Filter(FilterType::kHighpass, 1000, 0, 0.71), 44100,
       false, 0, 0},
      {"bandpass 1 kHz Q 10", kVariableFilters, Filter(FilterType::kBandpass, 1000, 6, 10.0),
       48000, false, 0, 0},
      {"high shelf 3 kHz -12 dB", kVariableFilters, Filter(FilterType::kHighshelf, 3000, -12, 1.0),
       44100, false, 0, 0},
      {"global preamp -50 dB", kVariableFilters, Filter(FilterType::kGlobalPreamp, 1000, -50, 1.0),
       44100, false, 0, 0},
      // Passes the audio through: that warning covers it.
      {"bass boost 30 Hz at 384 kHz", kBassBoost, {30, 29, 0, 1.0}, 384000, false, 0, 0},
      // A type with no design is silent by design, not by its words.
      {"type 9", kVariableFilters, {1000, 0, 9, 1.0}, 44100, false, 0, 0},
  };
  for (const DepartureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto departure = host::QuantisedResponseDeparture(c.moduleIndex, c.params, c.sampleRate);
    ASSERT_EQ(departure.has_value(), c.departs)
        << (departure ? std::to_string(departure->DepartureDb()) + " dB at " +
                            std::to_string(departure->frequencyHz) + " Hz"
                      : "");
    if (!departure) continue;
    if (std::isinf(c.departureDb)) {
      EXPECT_EQ(departure->wordsDb, kSilence);
      EXPECT_TRUE(std::isfinite(departure->designDb));
    } else {
      EXPECT_NEAR(departure->DepartureDb(), c.departureDb, c.toleranceDb);
      EXPECT_NEAR(departure->DepartureDb(), departure->wordsDb - departure->designDb, 1e-12);
    }
    if (c.frequencyHz > 0.0) {
      EXPECT_NEAR(departure->frequencyHz, c.frequencyHz, 0.5);
    }
    EXPECT_GE(departure->frequencyHz, 20.0);
    EXPECT_LE(departure->frequencyHz, std::min(20000.0, 0.45 * c.sampleRate));
  }
}

// The default Bass Boost at every common rate: within 0.22 dB at worst
// (at 352.8 kHz).
TEST(QuantisedResponseDeparture, TheDefaultsHoldAtEveryCommonRate) {
  for (const int32_t rate : {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400,
                             192000, 352800, 384000}) {
    EXPECT_FALSE(host::QuantisedResponseDeparture(kBassBoost, {60, 15, 0, 1.0}, rate)) << rate;
  }
}

// A departure as narrow as a Q 100 peak, at its very centre, is found
// there: words that put the peak at 13 dB where the design has 12.
TEST(QuantisedResponseDeparture, FindsANarrowDepartureAtItsCentre) {
  constexpr int32_t kRate = 48000;
  const auto peaking = [](int32_t gainDb) {
    return dsp::TermsAsRun(FilterType::kPeaking,
                           dsp::DesignVariableFilter(FilterType::kPeaking, kRate, 10000, gainDb,
                                                     100.0));
  };
  const auto departure = host::LargestDeparture(peaking(12), peaking(13), kRate,
                                                {10000.0, 100.0}, 60.0);
  ASSERT_TRUE(departure.has_value());
  EXPECT_EQ(departure->frequencyHz, 10000.0);
  EXPECT_NEAR(departure->wordsDb, 13.0, 1e-6);
  EXPECT_NEAR(departure->designDb, 12.0, 1e-6);
}

// Within `comparedDb` of the design's peak only: a dip deeper than that
// is not compared.
TEST(QuantisedResponseDeparture, ComparesOnlyWithinTheGivenDepthOfThePeak) {
  constexpr int32_t kRate = 48000;
  const auto dip = [](int32_t gainDb) {
    return dsp::TermsAsRun(FilterType::kPeaking,
                           dsp::DesignVariableFilter(FilterType::kPeaking, kRate, 1000, gainDb,
                                                     2.0));
  };
  const auto deep = host::LargestDeparture(dip(-30), dip(-24), kRate, {1000.0, 500.0}, 60.0);
  ASSERT_TRUE(deep.has_value());
  EXPECT_NEAR(deep->DepartureDb(), 6.0, 1e-6);
  EXPECT_EQ(deep->frequencyHz, 1000.0);
  const auto shallow = host::LargestDeparture(dip(-30), dip(-24), kRate, {1000.0, 500.0}, 20.0);
  ASSERT_TRUE(shallow.has_value());
  EXPECT_LT(std::abs(shallow->DepartureDb()), 6.0);
  // The design's peak, at 20 Hz, is a hair below 0 dB.
  EXPECT_LE(shallow->designDb, 0.0);
  EXPECT_GE(shallow->designDb, -20.01);
}

}  // namespace
}  // namespace sonquet::test
