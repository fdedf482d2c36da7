#pragma once
#include <cstdint>

// Floating-point samples (full scale 1.0) to the engine's 16-bit and back.
// A float that came from a 16-bit sample (its value / 32768) converts back to
// exactly that sample, so a 16-bit file run through a float host filters as
// the player filters it.

namespace sonquet::adapters {

// x x 32768, rounded to nearest (halves to even), clamped to
// -32768..32767; NaN, which has no level, gives silence. Takes a double so
// that float plug-in buffers (converted exactly) and a file's double samples
// meet the same rule.
int16_t Pcm16FromFloat(double sample);

// sample / 32768, exact.
constexpr float FloatFromPcm16(int16_t sample) { return static_cast<float>(sample) / 32768.0f; }

}  // namespace sonquet::adapters
