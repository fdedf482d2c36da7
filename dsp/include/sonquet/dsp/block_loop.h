#pragma once
#include <cstddef>
#include <cstdint>

#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/fixed_point.h"
#include "sonquet/dsp/kernel_words.h"
#include "sonquet/dsp/pass.h"
#include "sonquet/dsp/vector_pass.h"

// The per-sample path: a block loop templated over the kernel, so each
// response gets one loop with its sum inlined and the type is chosen once per
// call. A kernel is a type with
//   static uint64_t Accumulate(const KernelCoefficients&, int64_t x,
//                              const ChannelHistory&);
// returning its 64-bit sum modulo 2^64 (unsigned, so no signed overflow),
// and kRecursive, whether it has a y term (kernels.h). Where the vector pass
// exists, it runs the fast passes of the kernels with a y term, as their
// FiveTermWordsOf, and the loop here the rest: the other kernels, and the
// saturating redo.

namespace sonquet::dsp {

namespace detail {

// How a step takes y from its sum; both give the same y whenever it fits 32
// bits. The fast form takes y = acc >> 24 and records whether it fitted (when
// it did not, y as held is wrong, and so is the sample written from it, but
// the pass is redone).
struct FastY {
  static constexpr bool kRedo = false;
  OverflowRecord overflow;

  [[gnu::always_inline]] Word operator()(uint64_t acc) {
    const auto y = static_cast<Word>(static_cast<int64_t>(acc) >> kCoefficientShift);
    overflow.Record(acc, y);
    return y;
  }
  bool AllFitted() const { return overflow.AllFitted(); }
};

// The redo: y clamped to the 32-bit range.
struct SaturatingY {
  static constexpr bool kRedo = true;

  [[gnu::always_inline]] Word operator()(uint64_t acc) const {
    int64_t wide = static_cast<int64_t>(acc) >> kCoefficientShift;  // floor
    if (wide > INT32_MAX) wide = INT32_MAX;
    if (wide < INT32_MIN) wide = INT32_MIN;
    return static_cast<Word>(wide);
  }
  bool AllFitted() const { return true; }
};

// One sample through `Kernel`, y taken by `takeY` (FastY or SaturatingY).
template <class Kernel, class TakeY>
[[gnu::always_inline]] inline int16_t Step(const KernelCoefficients& c, ChannelHistory& h,
                                           int16_t sample, TakeY& takeY) {
  const Word x = static_cast<Word>(sample) * (Word{1} << kSampleShift);
  const Word y = takeY(Kernel::Accumulate(c, x, h));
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

// One frame at index i (negative, from the end of the pass): channel 0, then
// channel 1. The fast form keeps a copy of each input for a redo, stored after
// the output: next to each other the two channels' copies would merge into one
// unaligned 32-bit move, a memcpy call on ARMv5. The redo reads that copy.
template <class Kernel, int kChannels, class TakeY>
[[gnu::always_inline]] inline void StepFrame(const KernelCoefficients& c, ChannelHistory& h0,
                                             ChannelHistory& h1, int16_t* samplesEnd,
                                             int16_t* copyEnd, std::ptrdiff_t i, TakeY& takeY) {
  const int16_t in0 = TakeY::kRedo ? copyEnd[i] : samplesEnd[i];
  samplesEnd[i] = Step<Kernel>(c, h0, in0, takeY);
  if constexpr (!TakeY::kRedo) copyEnd[i] = in0;
  if constexpr (kChannels == 2) {
    const int16_t in1 = TakeY::kRedo ? copyEnd[i + 1] : samplesEnd[i + 1];
    samplesEnd[i + 1] = Step<Kernel>(c, h1, in1, takeY);
    if constexpr (!TakeY::kRedo) copyEnd[i + 1] = in1;
  }
}

// One pass of `frames` frames, y taken by a TakeY (FastY or SaturatingY).
// The fast pass filters `samples` in place and keeps a copy of the inputs in
// `inputCopy`; it returns false when some y did not fit 32 bits. The redo
// reads the inputs from `inputCopy`.
// Two frames per round, so the history shifts become register renaming; the
// histories are separate locals, which keeps them out of memory; one index
// counts up to zero for both buffers.
// Always inlined, with what it calls: a call per pass is a call in the block
// loop, which the ARM check refuses.
template <class Kernel, int kChannels, class TakeY>
[[gnu::always_inline]] inline bool RunPass(const KernelCoefficients& c,
                                           ChannelHistory (&history)[kChannels], int16_t* samples,
                                           int16_t* inputCopy, int32_t frames) {
  ChannelHistory h0 = history[0];
  ChannelHistory h1 = history[kChannels - 1];
  TakeY takeY;
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(frames) * kChannels;
  int16_t* samplesEnd = samples + count;
  int16_t* copyEnd = inputCopy + count;
  std::ptrdiff_t i = -count;
  for (; i <= -2 * kChannels; i += 2 * kChannels) {
    StepFrame<Kernel, kChannels>(c, h0, h1, samplesEnd, copyEnd, i, takeY);
    StepFrame<Kernel, kChannels>(c, h0, h1, samplesEnd, copyEnd, i + kChannels, takeY);
  }
  if (i < 0) StepFrame<Kernel, kChannels>(c, h0, h1, samplesEnd, copyEnd, i, takeY);
  history[0] = h0;
  history[kChannels - 1] = kChannels == 2 ? h1 : h0;
  return takeY.AllFitted();
}

template <class Kernel, int kChannels>
int32_t FilterChannels(BiquadState& state, int16_t* samples, int32_t frameCount) {
  constexpr bool kVectorised = kHasVectorPass && Kernel::kRecursive;
  const KernelCoefficients c = WidenCoefficients(state);
  [[maybe_unused]] FiveTermWords words{};
  if constexpr (kVectorised) words = FiveTermWordsOf<Kernel>(c);
  // The vector pass leaves a rejected pass's samples as they were, so the
  // redo reads them in place; the scalar pass filters in place and keeps a
  // copy of the inputs.
  int16_t inputCopy[kVectorised ? 1 : kBlockFrames * kChannels];
  int32_t done = 0;
  // The state holds the histories at the start of each pass, so a pass that
  // has to be redone restarts from there (no copy of the histories, which
  // would be a memcpy call on some targets).
  for (int32_t remaining = frameCount; remaining > 0;) {
    const int32_t frames = remaining < kBlockFrames ? remaining : kBlockFrames;
    int16_t* pass = samples + static_cast<std::ptrdiff_t>(done) * kChannels;
    ChannelHistory history[kChannels];
    for (int ch = 0; ch < kChannels; ++ch) history[ch] = LoadHistory(state, ch);
    bool fitted;
    if constexpr (kVectorised) {
      fitted = RunVectorPass<kChannels>(words, history, pass, frames);
    } else {
      fitted = RunPass<Kernel, kChannels, FastY>(c, history, pass, inputCopy, frames);
    }
    if (!fitted) {
      // Rare (boosts above about +48 dB): redo the pass with y saturating
      // rather than wrapping, which would flip the sign of the output.
      for (int ch = 0; ch < kChannels; ++ch) history[ch] = LoadHistory(state, ch);
      RunPass<Kernel, kChannels, SaturatingY>(c, history, pass,
                                              kVectorised ? pass : inputCopy, frames);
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
// or less, or a recursive kernel on a state whose recursion is not stable,
// the frames are counted but no sample is touched. Precondition: 16-bit
// samples, at most two channels. Allocation-free.
template <class Kernel>
int32_t FilterInterleaved(BiquadState& state, int16_t* samples, int32_t frameCount,
                          int32_t channelCount) {
  if (frameCount <= 0) return 0;
  if constexpr (Kernel::kRecursive) {
    if (!state.recursionStable) return frameCount;
  }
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
