#pragma once
#include <cstdint>

namespace sonquet::dsp {

// 16-bit audio with at most two channels (0 and negative counts pass: they
// touch no sample). Any other buffer is left untouched.
constexpr bool IsSupportedFormat(int32_t bitsPerSample, int32_t channelCount) {
  return bitsPerSample == 16 && channelCount <= 2;
}

}  // namespace sonquet::dsp
