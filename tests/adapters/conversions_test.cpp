#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "awkward_floats.h"
#include "floating_point_state.h"
#include "sonquet/adapters/effect_settings.h"
#include "sonquet/adapters/pcm16.h"
#include "sonquet/adapters/pcm24.h"
#include "sonquet/settings/settings_table.h"

namespace sonquet::adapters {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Pcm16Test, EverySixteenBitSampleComesBackAsItWas) {
  for (int32_t sample = -32768; sample <= 32767; ++sample) {
    const auto pcm = static_cast<int16_t>(sample);
    ASSERT_EQ(Pcm16FromFloat(FloatFromPcm16(pcm)), pcm);
  }
}

TEST(Pcm16Test, RoundsToNearestAndClamps) {
  const struct {
    float in;
    int16_t out;
  } cases[] = {
      {0.5f / 32768, 0},     {1.5f / 32768, 2},     {-1.5f / 32768, -2}, {0.75f / 32768, 1},
      {1.0f, 32767},         {-1.0f, -32768},       {1e30f, 32767},      {-1e30f, -32768},
      {kInf, 32767},         {-kInf, -32768},       {kNaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Pcm16FromFloat(c.in), c.out) << c.in;
}

// Every 24-bit sample, and a 16-bit one scaled up, come back as they were;
// a 32-bit sample keeps its top 24 bits, rounded.
TEST(Pcm24Test, WholeSamplesOfEveryWidthComeBackExactly) {
  for (int32_t sample = kPcm24Min; sample <= kPcm24Max; sample += 97) {
    ASSERT_EQ(Pcm24FromFloat(FloatFromPcm24(sample)), sample);
    ASSERT_EQ(Pcm24FromFloat(sample / 8388608.0), sample);
  }
  EXPECT_EQ(Pcm24FromFloat(FloatFromPcm24(kPcm24Max)), kPcm24Max);
  for (int32_t sample = -32768; sample <= 32767; ++sample) {
    ASSERT_EQ(Pcm24FromFloat(sample / 32768.0), sample * 256);
  }
  const struct {
    int32_t in;
    int32_t out;
  } wide[] = {
      {0x7FFFFFFF, kPcm24Max}, {INT32_MIN, kPcm24Min}, {0x7FFFFF7F, kPcm24Max},
      {383, 1},                {384, 2},               {128, 0},
      {-128, 0},               {-129, -1},             {0x12345680, 0x123456},
  };
  for (const auto& c : wide) EXPECT_EQ(Pcm24FromFloat(c.in / 2147483648.0), c.out) << c.in;
}

TEST(Pcm24Test, RoundsToNearestAndClamps) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {0.5 / 8388608, 0},  {1.5 / 8388608, 2},   {-1.5 / 8388608, -2},
      {0.75 / 8388608, 1}, {-0.25 / 8388608, 0}, {1.0, kPcm24Max},
      {-1.0, kPcm24Min},   {1e300, kPcm24Max},   {-1e300, kPcm24Min},
      {kInf, kPcm24Max},   {-kInf, kPcm24Min},   {kNaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Pcm24FromFloat(c.in), c.out) << c.in;
}

TEST(PcmTest, GivesTheNearbyintIntegersForEveryKindOfInput) {
  for (const float value : test::AwkwardFloats()) {
    ASSERT_EQ(Pcm16FromReal(value), test::NearbyintPcm<16>(value)) << value;
    ASSERT_EQ(Pcm16FromFloat(value), test::NearbyintPcm<16>(value)) << value;
    const double wider = static_cast<double>(value) + 1e-12;  // a double that is no float
    ASSERT_EQ(Pcm16FromFloat(wider), test::NearbyintPcm<16>(wider)) << wider;
    ASSERT_EQ(PcmFromReal<24>(value), test::NearbyintPcm<24>(value)) << value;
    ASSERT_EQ(Pcm24FromFloat(value), test::NearbyintPcm<24>(value)) << value;
    ASSERT_EQ(Pcm24FromRealWithHeadroom(value), test::NearbyintPcm24WithHeadroom(value)) << value;
  }
}

// A float chain keeps what lies above full scale, up to +24 dBFS.
TEST(Pcm24Test, AFloatChainKeepsHeadroomUpTo24Dbfs) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {1.0, 1 << 23},        {-1.0, -(1 << 23)},  {1.5, 3 << 22},        {-3.75, -(15 << 21)},
      {16.0, 1 << 27},       {-16.0, -(1 << 27)}, {16.5, 1 << 27},       {-1e300, -(1 << 27)},
      {kInf, 1 << 27},       {kNaN, 0},           {2.5 / 8388608, 2},    {1.0 + 0.5 / 8388608, 1 << 23},
  };
  for (const auto& c : cases) EXPECT_EQ(Pcm24FromRealWithHeadroom(c.in), c.out) << c.in;
}

// Hosts and other plug-ins leave the thread's rounding mode, flush-to-zero
// and denormals-are-zero as they like: both widths, from float and from a
// file's double.
TEST(PcmTest, TheIntegersIgnoreTheFloatingPointState) {
  const std::vector<float> values = test::AwkwardFloats();
  std::vector<int32_t> expected;
  for (const float value : values) {
    expected.insert(expected.end(), {test::NearbyintPcm<16>(value), test::NearbyintPcm<24>(value),
                                     test::NearbyintPcm<24>(value),
                                     test::NearbyintPcm24WithHeadroom(value)});
  }
  for (const test::FloatingPointState& state : test::FloatingPointStates()) {
    std::vector<int32_t> actual;
    {
      const test::ScopedFloatingPointState scoped(state);
      ASSERT_TRUE(scoped.applied()) << test::Describe(state);
      for (const float value : values) {
        const float held = *static_cast<const volatile float*>(&value);
        actual.insert(actual.end(), {Pcm16FromReal(held), PcmFromReal<24>(held),
                                     Pcm24FromFloat(held), Pcm24FromRealWithHeadroom(held)});
      }
    }
    EXPECT_EQ(actual, expected) << test::Describe(state);
  }
}

// The plug-ins convert whole blocks (SSE2 on x86): each sample as the scalar
// functions give it under the default state, headroom kept, mono and stereo,
// in any state.
TEST(Pcm24Test, BlocksConvertEverySampleAsTheScalarFunctionsInAnyState) {
  std::vector<float> left = test::AwkwardFloats();
  left.resize(left.size() / 4 * 4 + 3);  // and a tail that fills no vector
  const std::vector<float> right(left.rbegin(), left.rend());
  const auto frames = static_cast<int32_t>(left.size());
  std::vector<int32_t> expected;
  for (std::size_t f = 0; f < left.size(); ++f) {
    expected.insert(expected.end(),
                    {Pcm24FromRealWithHeadroom(left[f]), Pcm24FromRealWithHeadroom(right[f])});
  }
  const auto bitsOf = [](const std::vector<float>& values) {
    std::vector<uint32_t> bits;
    for (const float v : values) bits.push_back(std::bit_cast<uint32_t>(v));
    return bits;
  };
  std::vector<uint32_t> expectedLeft, expectedRight;
  for (std::size_t f = 0; f < left.size(); ++f) {
    expectedLeft.push_back(std::bit_cast<uint32_t>(FloatFromPcm24(expected[2 * f])));
    expectedRight.push_back(std::bit_cast<uint32_t>(FloatFromPcm24(expected[2 * f + 1])));
  }

  for (const test::FloatingPointState& state : test::FloatingPointStates()) {
    SCOPED_TRACE(test::Describe(state));
    std::vector<int32_t> stereo(2 * left.size()), mono(left.size());
    std::vector<float> outLeft(left.size()), outRight(left.size()), outMono(left.size());
    {
      const test::ScopedFloatingPointState scoped(state);
      ASSERT_TRUE(scoped.applied());
      const float* in[] = {left.data(), right.data()};
      float* out[] = {outLeft.data(), outRight.data()};
      float* outOne[] = {outMono.data()};
      Pcm24FromFloats(in, 2, stereo.data(), frames);
      Pcm24FromFloats(in, 1, mono.data(), frames);
      FloatsFromPcm24(stereo.data(), 2, out, frames);
      FloatsFromPcm24(mono.data(), 1, outOne, frames);
    }
    EXPECT_EQ(stereo, expected);
    for (std::size_t f = 0; f < left.size(); ++f) ASSERT_EQ(mono[f], expected[2 * f]) << f;
    EXPECT_EQ(bitsOf(outLeft), expectedLeft);
    EXPECT_EQ(bitsOf(outRight), expectedRight);
    EXPECT_EQ(bitsOf(outMono), expectedLeft);
  }
}

TEST(ControlValuesTest, RoundAndClampEveryFloat) {
  const struct {
    int32_t (*convert)(float);
    float in;
    int32_t out;
  } cases[] = {
      {FrequencyFromControl, 440.4f, 440},  {FrequencyFromControl, 99.6f, 100},
      {FrequencyFromControl, 5.0f, 20},     {FrequencyFromControl, 1e20f, 21932},
      {FrequencyFromControl, -kInf, 20},    {FrequencyFromControl, kNaN, 100},
      {GainFromControl, -6.4f, -6},         {GainFromControl, 3e9f, 50},
      {GainFromControl, -3e9f, -50},        {GainFromControl, kNaN, 0},
      {TypeFromControl, 6.6f, 7},           {TypeFromControl, 8.0f, 7},
      {TypeFromControl, -1.0f, 0},          {TypeFromControl, kInf, 7},
      {TypeFromControl, kNaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
}

TEST(ControlValuesTest, QKeepsTheStoresHundredths) {
  const struct {
    float in;
    int32_t stored;
  } cases[] = {
      {0.7f, 70}, {1.0f, 100}, {0.11f, 11}, {0.1f, 11}, {0.104f, 11},
      {0.0f, 11}, {-kInf, 11}, {1e9f, 10000}, {kInf, 10000}, {kNaN, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(QFromControl(c.in), settings::QFromStored(c.stored)) << c.in;
}

// A host hands over the float nearest the decimal its user typed; the
// plug-in must design what the host's --q designs from the same text, even
// where the float lies on the other side of a half-hundredth.
TEST(ControlValuesTest, AFloatQDesignsAsTheHostsQOption) {
  for (const char* text : {"0.705", "2.345", "0.115", "1.005", "0.7", "33.335", "99.995"}) {
    const double typed = std::stod(text);
    EXPECT_EQ(QFromControl(static_cast<float>(typed)),
              settings::QFromStored(settings::StoredFromQ(typed)))
        << text;
  }
}

// A host's thread may round any way, and a control must convert in each
// state as it does rounding to nearest (59.7 Hz is 60 Hz rounding downward
// too).
TEST(ControlValuesTest, ConvertAlikeInEveryFloatingPointState) {
  const float values[] = {59.7f, 150.2f, 14.8f, -12.3f, 6.6f, 0.5f, -0.5f, 2.5f, 0.704f, 0.705f};
  const auto convert = [&] {
    std::vector<double> converted;
    for (const float value : values) {
      const float held = *static_cast<const volatile float*>(&value);
      converted.insert(converted.end(), {static_cast<double>(FrequencyFromControl(held)),
                                         static_cast<double>(GainFromControl(held)),
                                         static_cast<double>(TypeFromControl(held)),
                                         QFromControl(held)});
    }
    return converted;
  };
  const std::vector<double> expected = convert();
  for (const test::FloatingPointState& state : test::FloatingPointStates()) {
    std::vector<double> actual;
    {
      const test::ScopedFloatingPointState scoped(state);
      ASSERT_TRUE(scoped.applied()) << test::Describe(state);
      actual = convert();
    }
    EXPECT_EQ(actual, expected) << test::Describe(state);
  }
}

// The store keeps Q in hundredths, loaded as float(n) * 0.01f, and a loaded
// q below dsp::kMinQ designs with the fallback Q: 10 hundredths load as
// 0.099999994. Every front end's lowest Q must design as the Q it names.
TEST(ControlValuesTest, TheLowestQDesignsAsTheQItNames) {
  const double kMinQ = settings::Info(settings::Setting::kQ).lowest;
  const int32_t lowest = settings::StoredFromQ(kMinQ);
  const double loaded = settings::QFromStored(lowest);
  EXPECT_EQ(dsp::DesignQ(loaded), loaded);
  EXPECT_NEAR(loaded, kMinQ, 1e-6);
  // And no lower stored number would.
  EXPECT_EQ(dsp::DesignQ(settings::QFromStored(lowest - 1)), dsp::kFallbackQ);
  // A control at or below the bound is held at it.
  for (const float control : {static_cast<float>(kMinQ), 0.1f, 0.104f, 0.0f}) {
    EXPECT_EQ(dsp::DesignQ(QFromControl(control)), loaded) << control;
  }
}

}  // namespace
}  // namespace sonquet::adapters
