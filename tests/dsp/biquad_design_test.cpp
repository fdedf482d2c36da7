// The designs checked by what each response should do, from the double
// coefficients alone: the gain at 0 Hz, at the centre or corner frequency and
// at half the sample rate, and the shape in between. The golden words catch a
// change; these catch a formula that was wrong from the start.
#include "sonquet/dsp/biquad_design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "sonquet/dsp/filter_type.h"

namespace sonquet::dsp {
namespace {

struct Settings {
  int32_t sampleRate;
  int32_t frequencyHz;
  int32_t gainDb;
  double q;
};

// Boosts and cuts, wide and narrow, corners from near 0 Hz to near half the
// rate (every one below it: above, the recursion cannot be stable).
constexpr Settings kSettings[] = {
    {44100, 1000, 6, 1.0},   {48000, 100, -12, 0.7071}, {8000, 2500, 3, 4.0},
    {96000, 20000, -20, 0.3}, {22050, 60, 15, 2.0},     {44100, 20, 9, 0.5},
    {32000, 15000, -3, 10.0}, {11025, 440, 0, 1.0},
};

// Amplitude ratios (not dB) the response should have; 0 is a zero.
struct Response {
  double atZero;
  double atCorner;
  double atHalfRate;
};

// Relative, for amplitudes above 1; absolute below. The doubles' rounding
// stays far under it even where 1 - cos(w0) cancels (20 Hz at 44.1 kHz); a
// wrong formula is off by far more.
constexpr double kTolerance = 1e-7;

double Amplitude(double db) { return std::pow(10.0, db / 20.0); }

double CornerAngle(const Settings& s) {
  return 2.0 * std::numbers::pi * s.frequencyHz / s.sampleRate;
}

// What each type promises. Types 1 to 4 are the textbook responses scaled by
// the level: a lowpass passes its band at the gain, a bandpass peaks at it.
// The lowpass and highpass reach Q times their passband gain at the corner;
// shelves are half way there in dB.
Response Promised(FilterType type, const Settings& s) {
  const double level = Amplitude(s.gainDb);
  const double halfLevel = Amplitude(s.gainDb / 2.0);
  switch (type) {
    case FilterType::kGlobalPreamp:
      return {level, level, level};
    case FilterType::kLowpass:
      return {level, level * s.q, 0.0};
    case FilterType::kHighpass:
      return {0.0, level * s.q, level};
    case FilterType::kBandpass:
      return {0.0, level, 0.0};
    case FilterType::kNotch:
      return {level, 0.0, level};
    case FilterType::kLowshelf:
      return {level, halfLevel, 1.0};
    case FilterType::kHighshelf:
      return {1.0, halfLevel, level};
    case FilterType::kPeaking:
      return {1.0, level, 1.0};
  }
  return {};
}

// |H(e^jw)| of y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, w in radians per sample.
double Magnitude(const BiquadDesign& d, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w);  // z^-1
  const std::complex<double> z2 = z1 * z1;
  return std::abs((d.b0 + d.b1 * z1 + d.b2 * z2) / (1.0 + d.a1 * z1 + d.a2 * z2));
}

void ExpectResponse(const BiquadDesign& design, const Settings& s, const Response& promised) {
  const auto expectNear = [](double actual, double expected, const char* where) {
    EXPECT_NEAR(actual, expected, kTolerance * std::max(1.0, expected))
        << where << ": " << 20.0 * std::log10(actual) << " dB, expected "
        << 20.0 * std::log10(expected) << " dB";
  };
  expectNear(Magnitude(design, 0.0), promised.atZero, "0 Hz");
  expectNear(Magnitude(design, CornerAngle(s)), promised.atCorner, "corner");
  expectNear(Magnitude(design, std::numbers::pi), promised.atHalfRate, "half the rate");
}

// Each type is the bilinear transform of a textbook analog prototype, warped
// so that its corner lands on the corner: at w it answers what the prototype
// answers at s = j tan(w / 2) / tan(w0 / 2). The shelves have slope 1, that
// is a damping of sqrt(2) in place of 1 / Q.
double PrototypeMagnitude(FilterType type, const Settings& s, double w) {
  using Complex = std::complex<double>;
  const Complex p(0.0, std::tan(w / 2.0) / std::tan(CornerAngle(s) / 2.0));
  const double level = Amplitude(s.gainDb);
  const double A = std::sqrt(level);
  const double shelfDamping = std::sqrt(2.0 * A);  // sqrt(A) x sqrt(2)
  const Complex resonance = p * p + p / s.q + 1.0;
  switch (type) {
    case FilterType::kGlobalPreamp:
      return level;
    case FilterType::kLowpass:
      return std::abs(level / resonance);
    case FilterType::kHighpass:
      return std::abs(level * p * p / resonance);
    case FilterType::kBandpass:
      return std::abs(level * (p / s.q) / resonance);
    case FilterType::kNotch:
      return std::abs(level * (p * p + 1.0) / resonance);
    case FilterType::kLowshelf:
      return std::abs(A * (p * p + shelfDamping * p + A) / (A * p * p + shelfDamping * p + 1.0));
    case FilterType::kHighshelf:
      return std::abs(A * (A * p * p + shelfDamping * p + 1.0) / (p * p + shelfDamping * p + A));
    case FilterType::kPeaking:
      return std::abs((p * p + p * (A / s.q) + 1.0) / (p * p + p / (A * s.q) + 1.0));
  }
  return 0.0;
}

// The response at 31 frequencies between 0 Hz and half the rate.
void ExpectPrototype(const BiquadDesign& design, FilterType type, const Settings& s) {
  for (int step = 1; step < 32; ++step) {
    const double w = std::numbers::pi * step / 32.0;
    const double expected = PrototypeMagnitude(type, s, w);
    EXPECT_NEAR(Magnitude(design, w), expected, kTolerance * std::max(1.0, expected))
        << s.sampleRate * step / 64.0 << " Hz";
  }
}

const char* Name(FilterType type) {
  constexpr const char* kNames[] = {"level",    "lowpass",  "highpass",  "bandpass",
                                    "notch",    "lowshelf", "highshelf", "peaking"};
  return kNames[static_cast<int32_t>(type)];
}

TEST(BiquadDesign, EveryTypeGivesItsGainAtZeroTheCornerAndHalfTheRate) {
  for (int32_t t = 0; t < 8; ++t) {
    const auto type = static_cast<FilterType>(t);
    for (const Settings& s : kSettings) {
      SCOPED_TRACE(testing::Message() << Name(type) << " at " << s.sampleRate << " Hz: "
                                      << s.frequencyHz << " Hz, " << s.gainDb << " dB, Q " << s.q);
      const BiquadDesign design =
          DesignVariableFilter(type, s.sampleRate, s.frequencyHz, s.gainDb, s.q);
      ExpectResponse(TermsAsRun(type, design), s, Promised(type, s));
    }
  }
}

// Between those points: the width a Q gives, and the shelves' slope, which
// the gains at 0 Hz, the corner and half the rate do not show.
TEST(BiquadDesign, EveryTypeFollowsItsAnalogPrototypeAcrossTheBand) {
  for (int32_t t = 0; t < 8; ++t) {
    const auto type = static_cast<FilterType>(t);
    for (const Settings& s : kSettings) {
      SCOPED_TRACE(testing::Message() << Name(type) << " at " << s.sampleRate << " Hz: "
                                      << s.frequencyHz << " Hz, " << s.gainDb << " dB, Q " << s.q);
      ExpectPrototype(TermsAsRun(type, DesignVariableFilter(type, s.sampleRate, s.frequencyHz,
                                                       s.gainDb, s.q)),
                      type, s);
    }
  }
}

TEST(BiquadDesign, BassShelfIsTheLowShelfWithSlopeOne) {
  for (const Settings& s : kSettings) {
    SCOPED_TRACE(testing::Message() << s.sampleRate << " Hz: " << s.frequencyHz << " Hz, "
                                    << s.gainDb << " dB");
    const BiquadDesign design = DesignBassShelf(s.sampleRate, s.frequencyHz, s.gainDb);
    ExpectResponse(design, s, Promised(FilterType::kLowshelf, s));
    ExpectPrototype(design, FilterType::kLowshelf, s);
  }
}

}  // namespace
}  // namespace sonquet::dsp
