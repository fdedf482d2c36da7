#include <cstdint>

#include "sonquet/math/math.h"

namespace sonquet::math {

namespace {
constexpr double kInt32Limit = 2147483648.0;  // 2^31
}  // namespace

int32_t TruncateToInt32(double x) {
  if (x != x) return 0;
  if (x >= kInt32Limit) return INT32_MAX;
  if (x <= -kInt32Limit - 1.0) return INT32_MIN;
  return static_cast<int32_t>(x);  // toward zero; in range, so defined
}

int32_t RoundToInt32(double x) {
  const int32_t whole = TruncateToInt32(x);
  // Exact: |x| < 2^31 wherever the fraction matters.
  const double fraction = x - static_cast<double>(whole);
  if (fraction >= 0.5 && whole < INT32_MAX) return whole + 1;
  if (fraction <= -0.5 && whole > INT32_MIN) return whole - 1;
  return whole;
}

}  // namespace sonquet::math
