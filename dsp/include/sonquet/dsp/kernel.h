#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/filter24.h"
#include "sonquet/dsp/fixed_point.h"
#include "sonquet/dsp/has_vector_pass.h"

// The per-sample path of both effects, as every target computes it: x = sample
// x 256, or the sample itself at 24 bits; a kernel's sum of products with Q24
// words, modulo 2^64 (unsigned: no signed overflow), plus, where the kernel has
// a recursion, the fractions earlier floors dropped (ErrorShaping); y = acc >>
// 24, the floor; after a run of zero inputs long enough for the exact tail to
// have died away, y and the histories set to 0; the sample written, y
// saturated.

namespace sonquet::dsp {

inline constexpr int32_t kBlockFrames = 576;  // most frames per pass

// Sign-extended on 64-bit targets, so no product needs widening; 32 bits
// elsewhere, so each is one 32x32->64 multiply. Every value held fits 32 bits.
using Word = std::conditional_t<(sizeof(void*) >= 8), int64_t, int32_t>;
struct Coefficients { Word a1, a2, b0, b1, b2; };
struct History { Word x1, x2, y1, y2; };  // one channel's

// The fraction of y's unit the floor dropped, acc's low 24 bits, [0, 2^24).
// Fed into the next sums, so the floor's bias of half a unit a sample is not
// multiplied by the recursion's gain at DC, and its noise is moved away from
// where that gain is largest.
inline constexpr Word kFractionMask = (Word{1} << kCoefficientShift) - 1;

// k1 and k2 of a shaping, modulo 2^64 (k2 = -1 for the second order).
template <ErrorShaping shaping>
inline constexpr uint64_t kLastWeight = shaping == ErrorShaping::kSecondOrder  ? 2
                                        : shaping == ErrorShaping::kFirstOrder ? 1
                                                                               : 0;
template <ErrorShaping shaping>
inline constexpr uint64_t kSecondLastWeight =
    shaping == ErrorShaping::kSecondOrder    ? 0 - uint64_t{1}
    : shaping == ErrorShaping::kDcAndNyquist ? 1
                                             : 0;

// k1 last + k2 secondLast, modulo 2^64: of the last two fractions, or of the
// last two accs that hold them. The weights are constants, so each product
// folds to a shift, a negation or nothing.
template <ErrorShaping shaping>
constexpr uint64_t FedBack(uint64_t last, uint64_t secondLast) {
  return kLastWeight<shaping> * last + kSecondLastWeight<shaping> * secondLast;
}

// One channel's carried state beyond the histories: the last two fractions,
// and how many more zero inputs in a row set it to silence.
struct Carry {
  Word e1, e2;
  Word zerosLeft;  // zerosToSilence - zeroRun, [0, zerosToSilence]
};

// a b modulo 2^64. Exact while both fit 32 bits; a fast pass that fails goes
// on with a y beyond them, so on 64-bit targets the product wraps unsigned
// rather than overflow. On 32-bit ones no Word exceeds 32 bits.
constexpr uint64_t P(Word a, Word b) {
  if constexpr (sizeof(Word) == 8) return static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
  else return static_cast<uint64_t>(int64_t{a} * int64_t{b});
}

// The five-term sum, and the Variable Filters' substitutions into it keeping
// only the products they need, with the fractions fed back by the recursive
// ones. The a1 term, alone on the chain from one sample to the next, comes
// last; the fractions, ready a product earlier, first.
enum class Kernel { kFiveTerm, kSymmetric, kBandpass, kPeaking, kLevel, kSilence };
constexpr bool IsRecursive(Kernel k) { return k != Kernel::kLevel && k != Kernel::kSilence; }

template <Kernel k>
constexpr uint64_t Sum(const Coefficients& c, Word x, const History& h, uint64_t fraction = 0) {
  switch (k) {
    case Kernel::kFiveTerm:  // Bass Boost, both shelves
      return fraction + P(c.b0, x) + P(c.b1, h.x1) + P(c.b2, h.x2) - P(c.a2, h.y2) -
             P(c.a1, h.y1);
    case Kernel::kSymmetric:  // lowpass, highpass, notch: b2 = b0
      return fraction + P(c.b0, x) + P(c.b0, h.x2) + P(c.b1, h.x1) - P(c.a2, h.y2) -
             P(c.a1, h.y1);
    case Kernel::kBandpass:  // b1 = 0, b2 = -b0
      return fraction + P(c.b0, x) - P(c.b0, h.x2) - P(c.a2, h.y2) - P(c.a1, h.y1);
    case Kernel::kPeaking:  // b1 = a1
      return fraction + P(c.b0, x) + P(c.b2, h.x2) - P(c.a2, h.y2) +
             (P(c.a1, h.x1) - P(c.a1, h.y1));
    case Kernel::kLevel:  // the global preamp: b0 alone, no recursion, no e
      return P(c.b0, x);
    case Kernel::kSilence:  // a type with no design: y = 0, the x histories still shift
      break;
  }
  return 0;
}

// 16-bit samples. Out is floor(y / 256) clamped to int16: by selects on 64-bit
// targets, a rail from the sign needing fewest; by a branch on 32-bit ones.
struct Pcm16 {
  using Sample = int16_t;
  static constexpr Word In(int16_t s) { return Word{s} * (Word{1} << kSampleShift); }
  static constexpr int16_t Out(Word y) {
    const auto s = static_cast<int32_t>(y >> kSampleShift);
    if constexpr (sizeof(void*) < 8) {
      if (s != static_cast<int16_t>(s)) return s < 0 ? INT16_MIN : INT16_MAX;
      return static_cast<int16_t>(s);
    }
    const bool fits = static_cast<uint32_t>(s) + 0x8000u <= 0xFFFFu;
    return static_cast<int16_t>(fits ? s : (s >> 31) ^ INT16_MAX);
  }
};

// 24-bit samples, taken as they are (x = s); Out is y limited to 24 bits. Fed
// s x 256 it writes the y that Pcm16::Out floors, before the floor.
struct Pcm24 {
  using Sample = int32_t;
  static constexpr Word kMin = -(Word{1} << 23);
  static constexpr Word kMax = (Word{1} << 23) - 1;
  static constexpr Word In(int32_t s) { return Word{s}; }
  static constexpr int32_t Out(Word y) { return static_cast<int32_t>(std::clamp(y, kMin, kMax)); }
};

// The 24-bit scale of float chains, which carry levels above full scale:
// inputs up to kHeadroomLimit, y written whole (held within 32 bits, up to
// +48 dBFS).
struct Headroom24 {
  using Sample = int32_t;
  static constexpr Word In(int32_t s) { return Word{s}; }
  static constexpr int32_t Out(Word y) { return static_cast<int32_t>(y); }
};

namespace detail {

inline History LoadHistory(const BiquadState& s, int ch) {
  return {s.x1[ch], s.x2[ch], s.y1[ch], s.y2[ch]};
}

inline void StoreHistory(BiquadState& s, int ch, const History& h) {  // each fits 32 bits
  s.x1[ch] = static_cast<int32_t>(h.x1);
  s.x2[ch] = static_cast<int32_t>(h.x2);
  s.y1[ch] = static_cast<int32_t>(h.y1);
  s.y2[ch] = static_cast<int32_t>(h.y2);
}

inline Carry LoadCarry(const BiquadState& s, int ch) {
  return {s.e1[ch], s.e2[ch], Word{s.zerosToSilence} - s.zeroRun[ch]};
}

inline void StoreCarry(BiquadState& s, int ch, const Carry& carry) {
  s.e1[ch] = static_cast<int32_t>(carry.e1);
  s.e2[ch] = static_cast<int32_t>(carry.e2);
  s.zeroRun[ch] = static_cast<int32_t>(Word{s.zerosToSilence} - carry.zerosLeft);
}

// One pass of `frames` frames in place. The fast pass keeps each input in
// `copy` and fails if some y left 32 bits (boosts above about +48 dB); the redo
// reads `copy` and clamps y, which wrapped would flip the output's sign (e is
// still acc's low bits). Always inlined, as all it calls:
// scripts/check-arm-kernels.sh refuses any call.
template <Kernel k, ErrorShaping shaping, class Format, int kChannels, bool kRedo>
[[gnu::always_inline]] inline bool RunPass(const Coefficients& c, BiquadState& s,
                                           typename Format::Sample* samples,
                                           typename Format::Sample* copy, int32_t frames) {
  History h0 = LoadHistory(s, 0), h1 = LoadHistory(s, kChannels - 1);
  Carry carry0 = LoadCarry(s, 0), carry1 = LoadCarry(s, kChannels - 1);
  const Word zerosToSilence = s.zerosToSilence;
  // Whether all y fitted, noted off the chain: the high word of y - 2^31 stays
  // all ones, or (y is acc's bits 24..55) the top byte of acc + 2^55 clear.
  constexpr bool kWide = sizeof(Word) == 8;
  std::conditional_t<kWide, uint64_t, uint32_t> fit = kWide ? ~uint64_t{0} : 0;
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(frames) * kChannels;
  typename Format::Sample* const end = samples + count;  // indexed from -count up to 0
  typename Format::Sample* const copyEnd = copy + count;
  const auto step = [&](History& h, Carry& carry, std::ptrdiff_t i) __attribute__((always_inline)) {
    const typename Format::Sample in = kRedo ? copyEnd[i] : end[i];
    const Word x = Format::In(in);
    uint64_t fedBack = 0;
    if constexpr (IsRecursive(k)) {
      carry.zerosLeft = x != 0 ? zerosToSilence : carry.zerosLeft - 1;
      fedBack = FedBack<shaping>(static_cast<uint64_t>(carry.e1), static_cast<uint64_t>(carry.e2));
    }
    const auto acc = static_cast<int64_t>(Sum<k>(c, x, h, fedBack));
    const int64_t wide = acc >> kCoefficientShift;  // the floor
    auto y = static_cast<Word>(wide);
    if constexpr (kRedo) y = static_cast<Word>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
    Word y1 = h.y1;
    if constexpr (IsRecursive(k)) {
      auto e = static_cast<Word>(acc & kFractionMask);
      Word e1 = carry.e1;
      if (carry.zerosLeft <= 0) [[unlikely]] {  // the input has been silent long enough
        carry.zerosLeft = 0;
        y = e = y1 = e1 = 0;
      }
      carry.e2 = e1;
      carry.e1 = e;
    }
    if constexpr (!kRedo) {
      if constexpr (kWide) fit &= static_cast<uint64_t>(y) - (uint64_t{1} << 31);
      else fit |= static_cast<uint32_t>((static_cast<uint64_t>(acc) + (uint64_t{1} << 55)) >> 32);
    }
    h = {x, h.x1, y, y1};
    end[i] = Format::Out(y);
    if constexpr (!kRedo) copyEnd[i] = in;
  };
  const auto frame = [&](std::ptrdiff_t i) __attribute__((always_inline)) {
    step(h0, carry0, i);
    if constexpr (kChannels == 2) step(h1, carry1, i + 1);
  };
  std::ptrdiff_t i = -count;
  for (; i <= -2 * kChannels; i += 2 * kChannels) {
    frame(i);
    frame(i + kChannels);
  }
  if (i < 0) frame(i);
  if (!kRedo && fit >> (kWide ? 32 : 24) != (kWide ? 0xFFFFFFFFu : 0u)) return false;
  StoreHistory(s, 0, h0);
  if constexpr (IsRecursive(k)) StoreCarry(s, 0, carry0);
  if constexpr (kChannels == 2) {
    StoreHistory(s, 1, h1);
    if constexpr (IsRecursive(k)) StoreCarry(s, 1, carry1);
  }
  return true;
}

// Where kHasVectorPass (x86-64), dsp/x86_64/vector_pass.cpp: RunPass<k,
// shaping, Format, kChannels, false> again, but leaving the samples of a
// failed pass untouched. It fails too where the pass would set a channel to
// silence, which only the portable pass does.
template <Kernel k, ErrorShaping shaping, class Format, int kChannels>
bool RunVectorPass(const Coefficients& c, BiquadState& s, typename Format::Sample* samples,
                   int32_t frames);

// The fast pass and, when some y left 32 bits or a channel is set to
// silence, the saturating one, on kChannels channels of float samples read
// from `inputs` and written to `outputs` (which may be the inputs) as
// Pcm24FromFloats and FloatsFromPcm24 would.
template <Kernel k, ErrorShaping shaping, int kChannels>
void RunFloatPass(const Coefficients& c, BiquadState& s, const float* const* inputs,
                  float* const* outputs, int32_t frames);

// A run this short takes the portable loop even where the vector pass exists,
// whose set-up (the words, the taps, the sign pattern) would cost more than
// it saves: a host running blocks of one frame pays it on every call.
inline constexpr int32_t kShortRunFrames = 8;

// Apart from FilterChannels, so a short run keeps its words in registers
// rather than in the frame the vector pass's call needs; one frame, what a
// host running blocks of one asks for, has a pass of its own.
template <Kernel k, ErrorShaping shaping, class Format, int kChannels>
[[gnu::noinline]] int32_t FilterShortRun(BiquadState& s, typename Format::Sample* samples,
                                         int32_t frameCount) {
  const Coefficients c{s.a1, s.a2, s.b0, s.b1, s.b2};
  typename Format::Sample copy[kShortRunFrames * kChannels];
  const auto run = [&](int32_t frames) __attribute__((always_inline)) {
    if (!RunPass<k, shaping, Format, kChannels, false>(c, s, samples, copy, frames)) {
      RunPass<k, shaping, Format, kChannels, true>(c, s, samples, copy, frames);
    }
  };
  if (frameCount == 1) run(1);
  else run(frameCount);
  return frameCount;
}

template <Kernel k, ErrorShaping shaping, class Format, int kChannels>
int32_t FilterChannels(BiquadState& s, typename Format::Sample* samples, int32_t frameCount) {
  constexpr bool kVector = kHasVectorPass && IsRecursive(k);
  const Coefficients c{s.a1, s.a2, s.b0, s.b1, s.b2};
  typename Format::Sample copy[kVector ? 1 : kBlockFrames * kChannels];
  for (int32_t remaining = frameCount; remaining > 0;) {
    const int32_t frames = remaining < kBlockFrames ? remaining : kBlockFrames;
    auto* const pass = samples + static_cast<std::ptrdiff_t>(frameCount - remaining) * kChannels;
    bool fitted;
    if constexpr (kVector) fitted = RunVectorPass<k, shaping, Format, kChannels>(c, s, pass, frames);
    else fitted = RunPass<k, shaping, Format, kChannels, false>(c, s, pass, copy, frames);
    if (!fitted) {
      RunPass<k, shaping, Format, kChannels, true>(c, s, pass, kVector ? pass : copy, frames);
    }
    remaining -= frames;
  }
  return frameCount;
}

template <ErrorShaping shaping>
using ShapingConstant = std::integral_constant<ErrorShaping, shaping>;

// Calls `run` with an error shaping as a constant, chosen once per call; a
// kernel without a recursion has none to choose.
template <Kernel k, class Run>
decltype(auto) WithShaping(ErrorShaping shaping, const Run& run) {
  if constexpr (IsRecursive(k)) {
    switch (shaping) {
      case ErrorShaping::kSecondOrder: return run(ShapingConstant<ErrorShaping::kSecondOrder>{});
      case ErrorShaping::kDcAndNyquist: return run(ShapingConstant<ErrorShaping::kDcAndNyquist>{});
      case ErrorShaping::kFirstOrder: break;
    }
  }
  return run(ShapingConstant<ErrorShaping::kFirstOrder>{});
}

}  // namespace detail

// Filters interleaved frames of a sample format in place through kernel k;
// returns frameCount, or 0 when that is 0 or less. Untouched: more than two
// channels (0 or fewer pass), and all samples while a recursive kernel's
// recursion is not stable. Allocation-free.
template <Kernel k, class Format>
int32_t FilterFrames(BiquadState& s, typename Format::Sample* samples, int32_t frameCount,
                     int32_t channelCount) {
  if (channelCount > 2) return frameCount;
  if (frameCount <= 0) return 0;
  if (IsRecursive(k) && !s.recursionStable) return frameCount;
  return detail::WithShaping<k>(s.errorShaping, [&](auto shapingConstant) -> int32_t {
    constexpr ErrorShaping shaping = decltype(shapingConstant)::value;
    if constexpr (detail::kHasVectorPass && IsRecursive(k)) {
      if (frameCount <= detail::kShortRunFrames) {
        if (channelCount == 1) {
          return detail::FilterShortRun<k, shaping, Format, 1>(s, samples, frameCount);
        }
        if (channelCount == 2) {
          return detail::FilterShortRun<k, shaping, Format, 2>(s, samples, frameCount);
        }
      }
    }
    if (channelCount == 1) {
      return detail::FilterChannels<k, shaping, Format, 1>(s, samples, frameCount);
    }
    if (channelCount == 2) {
      return detail::FilterChannels<k, shaping, Format, 2>(s, samples, frameCount);
    }
    return frameCount;
  });
}

// FilterFrames<k, Headroom24> on kChannels channels of floats, converted in the
// pass itself, for a state whose error shaping is `shaping`: see FloatFilter24.
template <Kernel k, ErrorShaping shaping, int kChannels>
bool FilterFloats24(BiquadState& s, const float* const* inputs, float* const* outputs,
                    int32_t frameCount) {
  if constexpr (detail::kHasVectorPass && IsRecursive(k)) {
    if (!s.recursionStable || frameCount <= detail::kShortRunFrames ||
        frameCount > kBlockFrames) {
      return false;
    }
    detail::RunFloatPass<k, shaping, kChannels>({s.a1, s.a2, s.b0, s.b1, s.b2}, s, inputs,
                                                outputs, frameCount);
    return true;
  } else {
    return false;
  }
}

// FilterFrames<k, Format> on a single frame of kChannels channels, for a
// state whose error shaping is `shaping`. A frame needs no fast pass: the
// saturating one costs it no more.
template <Kernel k, ErrorShaping shaping, class Format, int kChannels>
void FilterFrame(BiquadState& s, typename Format::Sample* frame) {
  if (IsRecursive(k) && !s.recursionStable) return;
  const Coefficients c{s.a1, s.a2, s.b0, s.b1, s.b2};
  detail::RunPass<k, shaping, Format, kChannels, true>(c, s, frame, frame, 1);
}

template <Kernel k, ErrorShaping shaping>
constexpr Filters24 Filters24Of() {
  return {FilterFrames<k, Headroom24>,
          {FilterFloats24<k, shaping, 1>, FilterFloats24<k, shaping, 2>},
          {FilterFrame<k, shaping, Headroom24, 1>, FilterFrame<k, shaping, Headroom24, 2>}};
}

// Filters24Of<k, shaping> for a shaping known only when running.
template <Kernel k>
Filters24 Filters24Of(ErrorShaping shaping) {
  return detail::WithShaping<k>(shaping, [](auto shapingConstant) {
    return Filters24Of<k, decltype(shapingConstant)::value>();
  });
}

// The player's form: 16-bit samples only, any other format untouched.
template <Kernel k>
int32_t FilterInterleaved(BiquadState& s, int16_t* samples, int32_t frameCount,
                          int32_t channelCount, int32_t bitsPerSample) {
  if (bitsPerSample != 16) return frameCount;
  return FilterFrames<k, Pcm16>(s, samples, frameCount, channelCount);
}

}  // namespace sonquet::dsp
