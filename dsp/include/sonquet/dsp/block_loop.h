#pragma once
#include <cstddef>
#include <cstdint>

#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/engine.h"

// The per-sample path: a block loop templated over the kernel, so each
// response gets one loop with its sum inlined and the type is chosen once per
// call. A kernel is a type with
//   static uint64_t Accumulate(const KernelCoefficients&, int64_t x,
//                              const ChannelHistory&);
// returning its 64-bit sum modulo 2^64 (unsigned, so no signed overflow).

namespace sonquet::dsp {

// Q24 words widened once per pass, so the 64-bit multiplies need no
// per-sample sign extension.
struct KernelCoefficients {
  int64_t a1, a2, b0, b1, b2;
};

// One channel's histories, sample x 256, held in 64-bit locals during a pass.
struct ChannelHistory {
  int64_t x1, x2, y1, y2;
};

// The full product of two sign-extended 32-bit (or 33-bit) values, modulo
// 2^64; the hardware multiply is the same as the signed one.
constexpr uint64_t WrappingProduct(int64_t a, int64_t b) {
  return static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
}

namespace detail {

// y = bits 24..55 of acc fits 32 bits exactly when acc lies in [-2^55, 2^55),
// that is when acc + 2^55 < 2^56 as unsigned. OR-ing these biased sums over a
// pass leaves bit 56 and above clear exactly when every y fitted, which keeps
// the test off the sample-to-sample dependency chain.
inline constexpr uint64_t kOverflowBias = uint64_t{1} << 55;
inline constexpr int kOverflowFlagShift = 56;

// One sample through `Kernel`. The fast form takes y = acc >> 24 and records
// in `overflowBits` whether it fitted; the saturating form clamps y to the
// 32-bit range instead. Both give the same y whenever it fits.
template <class Kernel, bool kSaturate>
inline int16_t Step(const KernelCoefficients& c, ChannelHistory& h, int16_t sample,
                    uint64_t& overflowBits) {
  const int64_t x = int64_t{sample} * (int64_t{1} << kSampleShift);
  const uint64_t acc = Kernel::Accumulate(c, x, h);
  int64_t y = static_cast<int64_t>(acc) >> kCoefficientShift;  // floor
  if constexpr (kSaturate) {
    if (y > INT32_MAX) y = INT32_MAX;
    if (y < INT32_MIN) y = INT32_MIN;
  } else {
    overflowBits |= acc + kOverflowBias;
  }
  h.x2 = h.x1;
  h.x1 = x;
  h.y2 = h.y1;
  h.y1 = y;
  return SaturatePcm16(y);
}

inline KernelCoefficients WidenCoefficients(const BiquadState& s) {
  return {s.a1, s.a2, s.b0, s.b1, s.b2};
}

inline ChannelHistory LoadHistory(const BiquadState& s, int channel) {
  return {s.x1[channel], s.x2[channel], s.y1[channel], s.y2[channel]};
}

// Every value held is a valid 32-bit history once a pass has been accepted.
inline void StoreHistory(BiquadState& s, int channel, const ChannelHistory& h) {
  s.x1[channel] = static_cast<int32_t>(h.x1);
  s.x2[channel] = static_cast<int32_t>(h.x2);
  s.y1[channel] = static_cast<int32_t>(h.y1);
  s.y2[channel] = static_cast<int32_t>(h.y2);
}

// One sample through `Kernel` on a state's channel, saturating; the
// reference form of the block loop.
template <class Kernel>
int16_t StepState(BiquadState& state, int channel, int16_t sample) {
  const KernelCoefficients c = WidenCoefficients(state);
  ChannelHistory h = LoadHistory(state, channel);
  uint64_t unusedOverflowBits = 0;
  const int16_t out = Step<Kernel, true>(c, h, sample, unusedOverflowBits);
  StoreHistory(state, channel, h);
  return out;
}

// One pass of `frames` frames. The fast form filters `samples` in place and
// keeps a copy of the inputs in `inputCopy`; it returns false when some y did
// not fit 32 bits. The saturating form reads the inputs from `inputCopy`.
template <class Kernel, int kChannels, bool kSaturate>
inline bool RunPass(const KernelCoefficients& c, ChannelHistory (&history)[kChannels],
                    int16_t* samples, int16_t* inputCopy, int32_t frames) {
  ChannelHistory (&h)[kChannels] = history;
  uint64_t overflowBits = 0;
  const int32_t count = frames * kChannels;
  for (int32_t i = 0; i < count; i += kChannels) {
    for (int ch = 0; ch < kChannels; ++ch) {
      const int16_t input = kSaturate ? inputCopy[i + ch] : samples[i + ch];
      samples[i + ch] = Step<Kernel, kSaturate>(c, h[ch], input, overflowBits);
      // Stored after the output: next to each other the two channels' copies
      // merge into one unaligned 32-bit move, a memcpy call on ARMv5.
      if constexpr (!kSaturate) inputCopy[i + ch] = input;
    }
  }
  return (overflowBits >> kOverflowFlagShift) == 0;
}

template <class Kernel, int kChannels>
int32_t FilterChannels(BiquadState& state, int16_t* samples, int32_t frameCount) {
  const KernelCoefficients c = WidenCoefficients(state);
  int16_t inputCopy[kBlockFrames * kChannels];
  int32_t done = 0;
  // The state holds the histories at the start of each pass, so a pass that
  // has to be redone restarts from there (no copy of the histories, which
  // would be a memcpy call on some targets).
  for (int32_t remaining = frameCount; remaining > 0;) {
    const int32_t frames = remaining < kBlockFrames ? remaining : kBlockFrames;
    int16_t* pass = samples + static_cast<std::ptrdiff_t>(done) * kChannels;
    ChannelHistory history[kChannels];
    for (int ch = 0; ch < kChannels; ++ch) history[ch] = LoadHistory(state, ch);
    if (!RunPass<Kernel, kChannels, false>(c, history, pass, inputCopy, frames)) {
      // Rare (boosts above about +48 dB): redo the pass with y saturating
      // rather than wrapping, which would flip the sign of the output.
      for (int ch = 0; ch < kChannels; ++ch) history[ch] = LoadHistory(state, ch);
      RunPass<Kernel, kChannels, true>(c, history, pass, inputCopy, frames);
    }
    for (int ch = 0; ch < kChannels; ++ch) StoreHistory(state, ch, history[ch]);
    remaining -= frames;
    done += frames;
  }
  return done;
}

}  // namespace detail

// Filters interleaved frames in place through `Kernel`, in passes of at most
// kBlockFrames frames, channel 0 first within a frame. Returns the frames
// done: frameCount, or 0 when it is 0 or negative. With a channel count of 0
// or less the frames are counted but no sample is touched. Precondition:
// IsSupportedFormat held (at most two channels). Allocation-free.
template <class Kernel>
int32_t FilterInterleaved(BiquadState& state, int16_t* samples, int32_t frameCount,
                          int32_t channelCount) {
  if (frameCount <= 0) return 0;
  switch (channelCount) {
    case 1:
      return detail::FilterChannels<Kernel, 1>(state, samples, frameCount);
    case 2:
      return detail::FilterChannels<Kernel, 2>(state, samples, frameCount);
    default:
      return frameCount;
  }
}

}  // namespace sonquet::dsp
