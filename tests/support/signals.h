#pragma once
#include <cstdint>
#include <vector>

namespace sonquet::test {

// Deterministic white noise in [-amplitude, amplitude].
inline std::vector<int16_t> Noise(std::size_t count, uint32_t seed, int32_t amplitude = 20000) {
  std::vector<int16_t> samples(count);
  uint32_t state = seed * 2654435761u + 1u;
  for (int16_t& s : samples) {
    state = state * 1664525u + 1013904223u;
    const auto unit = static_cast<int32_t>(state >> 16) - 32768;  // [-32768, 32767]
    s = static_cast<int16_t>(static_cast<int64_t>(unit) * amplitude / 32768);
  }
  return samples;
}

}  // namespace sonquet::test
