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

// The error feedback (k1, k2) of a recursion, from a1 alone: (2, -1) below
// -1, (0, 1) above 1, (1, 0) between.
inline void FedBackFractions(int32_t a1, int64_t& k1, int64_t& k2) {
  const int64_t one = 1 << 24;
  k1 = a1 < -one ? 2 : a1 > one ? 0 : 1;
  k2 = 1 - k1;
}

// N, the zero inputs in a row that set a recursion to silence: the largest of
// 32 (2, 2 + a1, 2 - a1) over the stability margins (1 - a2, 1 + a1 + a2,
// 1 - a1 + a2), rounded up; past any count (INT32_MAX) when a margin is not
// positive, as only for words a test forces.
inline int64_t ZerosToSilence(int32_t a1, int32_t a2) {
  const int64_t one = 1 << 24, twice = 2 * one;
  const int64_t numerators[] = {twice, twice + a1, twice - a1};
  const int64_t margins[] = {one - a2, one + a1 + a2, one - a1 + a2};
  int64_t n = 0;
  for (int i = 0; i < 3; ++i) {
    if (margins[i] <= 0 || numerators[i] <= 0) return INT32_MAX;
    n = std::max(n, (32 * numerators[i] - 1) / margins[i] + 1);
  }
  return n;
}

// One step on a state's channel (0 or 1) from x, the input at 24-bit scale:
// updates that channel's histories, saved fractions and zero run, returns y
// held within 32 bits.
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
  const bool recursive = sum != Sum::kLevel && sum != Sum::kSilence;
  int64_t e = 0, e1 = s.e1[ch];
  int64_t y = static_cast<int64_t>(acc) >> 24;
  int64_t newY1 = y1;
  if (recursive) {
    // The zero run, counted up to N.
    const int64_t n = ZerosToSilence(s.a1, s.a2);
    int64_t run = s.zeroRun[ch];
    run = x == 0 ? std::min(run + 1, n) : 0;
    s.zeroRun[ch] = static_cast<int32_t>(run);
    // The fractions the last two floors dropped join the sum, and this one's
    // is kept: acc's low 24 bits.
    int64_t k1, k2;
    FedBackFractions(s.a1, k1, k2);
    acc += term(k1, e1) + term(k2, s.e2[ch]);
    y = static_cast<int64_t>(acc) >> 24;
    e = static_cast<int64_t>(acc % (uint64_t{1} << 24));
    if (run == n) y = e = newY1 = e1 = 0;
  }
  // Q24 down to the 24-bit scale, taking the floor; y held within 32 bits.
  y = std::clamp<int64_t>(y, INT32_MIN, INT32_MAX);
  s.x2[ch] = s.x1[ch];
  s.x1[ch] = static_cast<int32_t>(x);
  s.y2[ch] = static_cast<int32_t>(newY1);
  s.y1[ch] = static_cast<int32_t>(y);
  if (recursive) {
    s.e2[ch] = static_cast<int32_t>(e1);
    s.e1[ch] = static_cast<int32_t>(e);
  }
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

// One sample of a float chain at 24-bit scale: x = sample, written as y
// whole (held within 32 bits).
inline int32_t ReferenceStepWithHeadroom(dsp::BiquadState& s, int ch, int32_t sample, Sum sum) {
  if (PassesThrough(s, sum)) return sample;
  return static_cast<int32_t>(ReferenceY(s, ch, sample, sum));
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
