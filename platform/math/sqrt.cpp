#include <cmath>

#include "sonquet/platform/math.h"

namespace sonquet::platform {

// IEEE-754 requires sqrt to be correctly rounded, so every target agrees.
double Sqrt(double x) { return std::sqrt(x); }

}  // namespace sonquet::platform
