#include <cmath>

#include "sonquet/math/math.h"

namespace sonquet::math {

// IEEE-754 requires sqrt to be correctly rounded, so every target agrees.
double Sqrt(double x) { return std::sqrt(x); }

}  // namespace sonquet::math
