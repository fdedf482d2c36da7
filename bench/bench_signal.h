#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sonquet/math/math.h"

namespace sonquet::bench {

inline constexpr int32_t kSampleRate = 44100;

// Music-like interleaved test signal: a 50 Hz and a 1 kHz tone plus a little
// noise, the same on every channel but for the noise. It stays clear of 16-bit
// clipping through the default +15 dB bass shelf, so the timings show the
// common path rather than saturation.
inline std::vector<int16_t> TestSignal(std::size_t frames, int channels) {
  std::vector<int16_t> samples(frames * static_cast<std::size_t>(channels));
  uint32_t noise = 12345u;
  constexpr double kTwoPi = 6.283185307179586;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double tones = 2500.0 * math::Sin(kTwoPi * 50.0 * t) +
                         2000.0 * math::Sin(kTwoPi * 1000.0 * t);
    for (int ch = 0; ch < channels; ++ch) {
      noise = noise * 1664525u + 1013904223u;
      const int32_t hiss = static_cast<int32_t>(noise >> 23) - 256;  // [-256, 255]
      samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)] =
          static_cast<int16_t>(static_cast<int32_t>(tones) + hiss);
    }
  }
  return samples;
}

}  // namespace sonquet::bench
