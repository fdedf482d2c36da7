/*
 * Converts a double to a Q24 word: the value times 2^24, truncated to int32_t.
 */
#include "sonquet/dsp/fixed_point.h"

#include "sonquet/math/math.h"

namespace sonquet::dsp {

namespace {
constexpr double kQ24Scale = 16777216.0;  // 2^24
}  // namespace

int32_t ToQ24(double v) { return math::TruncateToInt32(v * kQ24Scale); }

}  // namespace sonquet::dsp
