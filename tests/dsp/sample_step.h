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

// One step on a state's channel (0 or 1) from x, the input at 24-bit scale:
// updates that channel's histories and saved fraction, returns y held within
// 32 bits.
inline int64_t ReferenceY(dsp::BiquadState& s, int ch, int64_t x, Sum sum) {
  // Products and sums modulo 2^64: unsigned, so a wrap is defined.
  const auto term = [](int64_t word, int64_t value) {
    return static_cast<uint64_t>(word) * static_cast<uint64_t>(value);
  };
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
  // With a y term, the fraction the last floor dropped joins the sum, and
  // this one's is kept: acc's low 24 bits.
  const bool recursive = sum != Sum::kLevel && sum != Sum::kSilence;
  if (recursive) {
    acc += static_cast<uint32_t>(s.e[ch]);
    s.e[ch] = static_cast<int32_t>(acc % (uint64_t{1} << 24));
  }
  // Q24 down to the 24-bit scale, taking the floor; y held within 32 bits.
  const int64_t y = std::clamp<int64_t>(static_cast<int64_t>(acc) >> 24, INT32_MIN, INT32_MAX);
  s.x2[ch] = s.x1[ch];
  s.x1[ch] = static_cast<int32_t>(x);
  s.y2[ch] = s.y1[ch];
  s.y1[ch] = static_cast<int32_t>(y);
  return y;
}

inline bool PassesThrough(const dsp::BiquadState& s, Sum sum) {
  const bool recursive = sum != Sum::kLevel && sum != Sum::kSilence;
  return recursive && !s.recursionStable;
}

// One 16-bit sample: x = sample x 256, written as floor(y / 256) saturated. A
// sum with a y term on a state whose recursion is not stable passes the sample
// as is.
inline int16_t ReferenceStep(dsp::BiquadState& s, int ch, int16_t sample, Sum sum) {
  if (PassesThrough(s, sum)) return sample;
  const int64_t y = ReferenceY(s, ch, int64_t{sample} * 256, sum);
  return static_cast<int16_t>(std::clamp<int64_t>(y >> 8, INT16_MIN, INT16_MAX));
}

// One 24-bit sample: x = sample, written as y limited to 24 bits.
inline int32_t ReferenceStep24(dsp::BiquadState& s, int ch, int32_t sample, Sum sum) {
  if (PassesThrough(s, sum)) return sample;
  const int64_t y = ReferenceY(s, ch, sample, sum);
  return static_cast<int32_t>(std::clamp<int64_t>(y, -(int64_t{1} << 23), (int64_t{1} << 23) - 1));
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
