/*
 * Produces reproducible pseudo-random test signals: each call steps a 32-bit linear congruential
 * generator from a state derived from the seed and scales the generator's high bits to the
 * requested amplitude, so equal arguments always give equal samples.
 */
#pragma once
#include <cstdint>
#include <vector>

namespace sonquet::test {

// Deterministic white noise in [-amplitude, amplitude].
inline std::vector<int16_t> Noise(std::size_t count, uint32_t seed, int32_t amplitude = 20000) {
  std::vector<int16_t> samples(count);
  // With seed 1 and amplitude 20000 this reproduces reference::FillNoise sample for sample.
  uint32_t state = seed * 2654435761u + 1u;
  for (int16_t& s : samples) {
    state = state * 1664525u + 1013904223u;
    const auto unit = static_cast<int32_t>(state >> 16) - 32768;  // [-32768, 32767]
    s = static_cast<int16_t>(static_cast<int64_t>(unit) * amplitude / 32768);
  }
  return samples;
}

// The same at 24 bits, in [-amplitude, amplitude] for amplitude up to 2^23
// (then [-2^23, 2^23 - 1]).
inline std::vector<int32_t> Noise24(std::size_t count, uint32_t seed, int32_t amplitude) {
  std::vector<int32_t> samples(count);
  uint32_t state = seed * 2654435761u + 1u;
  for (int32_t& s : samples) {
    state = state * 1664525u + 1013904223u;
    const auto unit = static_cast<int32_t>(state >> 8) - (1 << 23);  // [-2^23, 2^23 - 1]
    s = static_cast<int32_t>(static_cast<int64_t>(unit) * amplitude / (1 << 23));
  }
  return samples;
}

}  // namespace sonquet::test
