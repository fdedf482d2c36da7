#include "sonquet/adapters/pcm24.h"

#include <cmath>

namespace sonquet::adapters {

int32_t Pcm24FromFloat(double sample) {
  if (std::isnan(sample)) return 0;
  // Clamped before the conversion: infinities and huge values do not
  // convert to an integer.
  const double scaled = std::nearbyint(sample * 8388608.0);
  if (scaled >= kPcm24Max) return kPcm24Max;
  if (scaled <= kPcm24Min) return kPcm24Min;
  return static_cast<int32_t>(scaled);
}

}  // namespace sonquet::adapters
