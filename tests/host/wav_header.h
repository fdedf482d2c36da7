#pragma once
#include <cstdint>
#include <string>

namespace sonquet::test {

// A header for 16-bit stereo WAV at 44.1 kHz with a data chunk of
// `dataBytes`: sent ahead of fewer bytes, the host keeps reading until the
// writer closes.
inline std::string StereoWavHeader(uint32_t dataBytes) {
  auto word = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                       static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  };
  auto half = [](uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  return "RIFF" + word(36 + dataBytes) + "WAVEfmt " + word(16) + half(1) + half(2) +
         word(44100) + word(44100 * 4) + half(4) + half(16) + "data" + word(dataBytes);
}

}  // namespace sonquet::test
