// The stored form of Q (Q x 100 as a 32-bit number) and back.
#include "sonquet/settings/settings_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace sonquet::settings {
namespace {

// Expected values are the single-precision results widened to double, not the nearest doubles to
// stored / 100. For example, 10 gives 0.09999999403953552 rather than 0.1.
TEST(StoredQ, LoadsInSinglePrecision) {
  struct Case {
    int32_t stored;
    double q;
  };
  const Case cases[] = {{100, 1.0},
                        {50, 0.5},
                        {250, 2.5},
                        {10, 0.09999999403953552},
                        {11, 0.10999999940395355},
                        {70, 0.699999988079071},
                        {0, 0.0}};
  for (const Case& c : cases) EXPECT_EQ(QFromStored(c.stored), c.q) << c.stored;
}

// Rounding goes to the nearest integer, with halves away from zero: 12.5 gives 13 and -12.5 gives
// -13. 0.29 x 100 is 28.999999999999996 in double and still gives 29. Infinities and out-of-range
// values saturate, -21474836.48 lands exactly on INT32_MIN, and NaN gives 0.
TEST(StoredQ, SavesTheNearestIntegerForAnyDouble) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double q;
    int32_t stored;
  };
  const Case cases[] = {{1.0, 100},       {0.7, 70},          {0.29, 29},
                        {0.694, 69},      {-0.125, -13},      {0.125, 13},
                        {kInf, INT32_MAX}, {-kInf, INT32_MIN}, {1e300, INT32_MAX},
                        {-21474836.48, INT32_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(StoredFromQ(c.q), c.stored) << c.q;
}

}  // namespace
}  // namespace sonquet::settings
