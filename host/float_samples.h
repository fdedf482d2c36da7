#pragma once
#include <cstdint>
#include <span>

// Floating-point samples (full scale 1.0) to 16-bit, as other audio tools
// convert them: scaled by 32768, rounded, clamped to -32768..32767. NaN,
// which has no level, becomes silence.

namespace sonquet::host {

int16_t Pcm16FromFloat(double sample);
void ConvertToPcm16(std::span<const double> samples, int16_t* out);

}  // namespace sonquet::host
