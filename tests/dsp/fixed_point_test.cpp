/*
 * Checks two conversions at the edges of their ranges: ToQ24, which turns a double into a word
 * with 24 fraction bits, and Pcm16::Out, which turns a filter's output word back into a 16-bit
 * sample. Each test walks a table of input and expected result.
 */
#include "sonquet/dsp/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sonquet/dsp/kernel.h"

namespace sonquet::dsp {
namespace {

// The word is the value times 2^24, truncated toward zero. For example, 0.9999999 gives
// 16777214.32, so the word is 16777214.
TEST(ToQ24, TruncatesTowardZeroAndClampsOutsideTheWord) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int32_t word;
  };
  const Case cases[] = {
      {1.0053975350078352, 16867771},
      {-1.992149327889803, -33422719},
      {1.0, 16777216},
      {0.9999999, 16777214},
      {-0.9 / 16777216.0, 0},  // toward zero, not down
      {0.9 / 16777216.0, 0},
      {-128.0, INT32_MIN},  // exactly representable
      {127.99999994039536, 2147483647},
      {128.0, INT32_MAX},
      {601.5, INT32_MAX},
      {-601.5, INT32_MIN},
      {kInf, INT32_MAX},
      {-kInf, INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToQ24(c.value), c.word) << c.value;
}

// y holds the sample times 256 and is divided with a floor. So -257 gives -2, where truncation
// would give -1. Then the result is clamped: 8388608 = 32768 × 256 becomes 32767.
TEST(Pcm16, OutFloorsThenClamps) {
  struct Case {
    int32_t y;
    int16_t sample;
  };
  const Case cases[] = {
      {0, 0},           {255, 0},        {-1, -1},         {-256, -1},
      {-257, -2},       {8388352, 32767}, {8388607, 32767}, {8388608, 32767},
      {-8388608, -32768}, {-8388609, -32768}, {INT32_MAX, 32767}, {INT32_MIN, -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(Pcm16::Out(c.y), c.sample) << c.y;
}

}  // namespace
}  // namespace sonquet::dsp
