/*
 * Checks the frequency slider's scale in both directions against fixed values. It also checks that
 * the scale's ends equal the named limits and that the scale only rises. Finally it checks that
 * the opening position either gives a frequency back exactly or flags it to be left alone, and
 * that out-of-range frequencies go to the slider's limits.
 */
#include "sonquet/ui/slider_mapping.h"

#include <gtest/gtest.h>

namespace sonquet::ui {
namespace {

TEST(SliderMapping, PositionsToFrequencies) {
  struct Case {
    int32_t position;
    int32_t frequencyHz;
  };
  // The pairs around 60 Hz show truncation: 1098 gives 59 while 1099 through 1115 all give 60, so
  // many positions can share one frequency.
  const Case cases[] = {{0, 20},      {1098, 59},   {1099, 60},     {1115, 60}, {1116, 61},
                        {3913, 1000}, {6999, 21910}, {7000, 21932}};
  for (const Case& c : cases) EXPECT_EQ(PositionToFrequency(c.position), c.frequencyHz) << c.position;
}

// The host's limits and help text read the named ends, not the scale.
TEST(SliderMapping, NamedEndsAreTheScalesEnds) {
  EXPECT_EQ(PositionToFrequency(0), kLowestSliderFrequencyHz);
  EXPECT_EQ(PositionToFrequency(kFrequencySliderMax), kHighestSliderFrequencyHz);
}

TEST(SliderMapping, FrequenciesToPositions) {
  struct Case {
    int32_t frequencyHz;
    int32_t position;
  };
  // Frequencies of 0 or less give 0, but positive ones outside 20..21932 Hz are not limited here:
  // 10 Hz gives -693 and INT32_MAX gives 18491.
  const Case cases[] = {{60, 1098}, {20, 0},         {10, -693},     {30000, 7313},
                        {21932, 6999}, {0, 0},       {-5, 0},        {INT32_MIN, 0},
                        {INT32_MAX, 18491}};
  for (const Case& c : cases) EXPECT_EQ(FrequencyToPosition(c.frequencyHz), c.position) << c.frequencyHz;
}

TEST(SliderMapping, OpeningKeepsEveryFrequencyTheSliderCanShow) {
  int32_t previous = 0;
  for (int32_t position = 0; position <= kFrequencySliderMax; ++position) {
    const int32_t frequency = PositionToFrequency(position);
    ASSERT_GE(frequency, previous) << "the scale must only rise, at " << position;
    previous = frequency;
  }
  int unreachable = 0;
  // Every whole frequency the scale covers must either reopen at a position that maps straight
  // back to it or be flagged to stay as stored.
  for (int32_t frequency = 20; frequency <= 21932; ++frequency) {
    const OpeningPosition opening = FrequencyOpeningPosition(frequency);
    if (opening.leaveFrequency) {
      ++unreachable;
      continue;
    }
    ASSERT_GE(opening.position, 0);
    ASSERT_LE(opening.position, kFrequencySliderMax);
    ASSERT_EQ(PositionToFrequency(opening.position), frequency) << frequency;
  }
  EXPECT_GT(unreachable, 0);  // above a few kHz one step skips whole hertz
  // FrequencyToPosition(60) is 1098, which shows 59, so the search moves on to 1099; 612 Hz
  // already round-trips at its direct position.
  EXPECT_EQ(FrequencyOpeningPosition(60).position, 1099);
  EXPECT_EQ(FrequencyOpeningPosition(20).position, 0);
  EXPECT_EQ(FrequencyOpeningPosition(21932).position, 7000);
  EXPECT_EQ(FrequencyOpeningPosition(612).position, FrequencyToPosition(612));
}

TEST(SliderMapping, OutOfRangeFrequenciesAreLimitedBySlider) {
  const int32_t frequencies[] = {0, -1, 10, 19, 21933, 30000, INT32_MAX, INT32_MIN};
  for (int32_t f : frequencies) {
    const OpeningPosition opening = FrequencyOpeningPosition(f);
    EXPECT_FALSE(opening.leaveFrequency) << f;
    EXPECT_EQ(opening.position, FrequencyToPosition(f)) << f;
  }
}

}  // namespace
}  // namespace sonquet::ui
