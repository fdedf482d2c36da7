#include "sonquet/adapters/pcm16.h"

#include <cmath>

namespace sonquet::adapters {

int16_t Pcm16FromFloat(double sample) {
  if (std::isnan(sample)) return 0;
  // Clamped before the conversion: a value out of int16_t's range does not
  // convert.
  const double scaled = std::nearbyint(sample * 32768.0);
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  return static_cast<int16_t>(scaled);
}

}  // namespace sonquet::adapters
