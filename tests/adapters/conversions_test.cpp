#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(ControlValuesTest, RoundAndClampEveryFloat) {
  const struct {
    int32_t (*convert)(float);
    float in;
    int32_t out;
  } cases[] = {
      {FrequencyFromControl, 440.4f, 440},  {FrequencyFromControl, 99.6f, 100},
      {FrequencyFromControl, 5.0f, 20},     {FrequencyFromControl, 1e20f, 21932},
      {FrequencyFromControl, -kInf, 20},    {FrequencyFromControl, kNaN, 60},
      {GainFromControl, -6.4f, -6},         {GainFromControl, 3e9f, 50},
      {GainFromControl, -3e9f, -50},        {GainFromControl, kNaN, 15},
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
      {0.7f, 70}, {2.345f, 235}, {1.0f, 100}, {0.11f, 11}, {0.1f, 11}, {0.104f, 11},
      {0.0f, 11}, {-kInf, 11}, {1e9f, 10000}, {kInf, 10000}, {kNaN, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(QFromControl(c.in), settings::QFromStored(c.stored)) << c.in;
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
