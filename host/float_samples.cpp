#include "float_samples.h"

#include <cmath>

namespace sonquet::host {

int16_t Pcm16FromFloat(double sample) {
  if (std::isnan(sample)) return 0;
  // Clamped before the conversion: a double out of int16_t's range does
  // not convert.
  const double scaled = std::nearbyint(sample * 32768.0);
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  return static_cast<int16_t>(scaled);
}

void ConvertToPcm16(std::span<const double> samples, int16_t* out) {
  for (const double sample : samples) *out++ = Pcm16FromFloat(sample);
}

}  // namespace sonquet::host
