#pragma once
// The reference the block loop and both process functions are held to: one
// direct-form-I step written out in plain 64-bit integers. It shares no code
// with the engine, so a wrong sum or a type run through the wrong kernel in
// the engine shows here as a differing sample.
#include <algorithm>
#include <cstdint>

#include "sonquet/dsp/biquad_state.h"

namespace sonquet::test {

// Which terms the sum keeps; the Variable Filters types each use one.
enum class Sum { kFiveTerm, kLevel, kSymmetric, kBandpass, kPeaking, kSilence };

// One sample on a state's channel (0 or 1): updates that channel's
// histories, returns the written sample. A sum with a y term on a state whose
// recursion is not stable passes the sample as is.
inline int16_t ReferenceStep(dsp::BiquadState& s, int ch, int16_t sample, Sum sum) {
  const bool recursive = sum != Sum::kLevel && sum != Sum::kSilence;
  if (recursive && !s.recursionStable) return sample;
  // Products and sums modulo 2^64: unsigned, so a wrap is defined.
  const auto term = [](int64_t word, int64_t value) {
    return static_cast<uint64_t>(word) * static_cast<uint64_t>(value);
  };
  const int64_t x = int64_t{sample} * 256;  // sample x 256
  const int64_t x1 = s.x1[ch], x2 = s.x2[ch], y1 = s.y1[ch], y2 = s.y2[ch];
  const uint64_t poles = 0 - term(s.a1, y1) - term(s.a2, y2);
  uint64_t acc = 0;
  switch (sum) {
    case Sum::kFiveTerm: acc = term(s.b0, x) + term(s.b1, x1) + term(s.b2, x2) + poles; break;
    case Sum::kLevel: acc = term(s.b0, x); break;
    case Sum::kSymmetric: acc = term(s.b0, x + x2) + term(s.b1, x1) + poles; break;
    case Sum::kBandpass: acc = term(s.b0, x - x2) + poles; break;
    case Sum::kPeaking:
      acc = term(s.b0, x) + term(s.a1, x1 - y1) + term(s.b2, x2) - term(s.a2, y2);
      break;
    case Sum::kSilence: break;
  }
  // Q24 down to sample x 256, taking the floor; y held within 32 bits.
  const int64_t y = std::clamp<int64_t>(static_cast<int64_t>(acc) >> 24, INT32_MIN, INT32_MAX);
  s.x2[ch] = s.x1[ch];
  s.x1[ch] = static_cast<int32_t>(x);
  s.y2[ch] = s.y1[ch];
  s.y1[ch] = static_cast<int32_t>(y);  // before the 16-bit saturation
  return static_cast<int16_t>(std::clamp<int64_t>(y >> 8, INT16_MIN, INT16_MAX));
}

// The five-term biquad, as Bass Boost runs it.
inline int16_t BiquadStep(dsp::BiquadState& state, int channel, int16_t sample) {
  return ReferenceStep(state, channel, sample, Sum::kFiveTerm);
}

// The sum of each Variable Filters type: 0 GlobalPreamp, 1 Lowpass,
// 2 Highpass, 3 Bandpass, 4 Notch, 5 Lowshelf, 6 Highshelf, 7 Peaking.
inline Sum SumOfType(int32_t type) {
  constexpr Sum kSums[] = {Sum::kLevel,    Sum::kSymmetric, Sum::kSymmetric, Sum::kBandpass,
                           Sum::kSymmetric, Sum::kFiveTerm, Sum::kFiveTerm,  Sum::kPeaking};
  return type >= 0 && type < 8 ? kSums[type] : Sum::kSilence;
}

// The sum of the state's last Variable Filters design.
inline int16_t VariableFilterStep(dsp::BiquadState& state, int channel, int16_t sample) {
  return ReferenceStep(state, channel, sample, SumOfType(state.lastType));
}

}  // namespace sonquet::test
