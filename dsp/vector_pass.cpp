#include "sonquet/dsp/vector_pass.h"

#if SONQUET_VECTOR_PASS
#include <emmintrin.h>

#include "sonquet/dsp/block_loop.h"
#include "sonquet/dsp/engine.h"

namespace sonquet::dsp::detail {

namespace {

static_assert(sizeof(Word) == sizeof(int64_t));

// In the vector lanes x is held as x + 2^23 = (sample + 2^15) x 256, which
// lies in [0, 2^24): PMULUDQ multiplies the unsigned low 32 bits of each
// 64-bit lane (their high halves are never read).
constexpr int kInputOffsetShift = 23;
constexpr int64_t kInputOffset = int64_t{1} << kInputOffsetShift;

// b0 x + b1 x1 + b2 x2 in both lanes, modulo 2^64. Each b is held as |b| (at
// most 2^31, so one unsigned 32-bit operand) and a sign mask: a negative
// product is (p xor ~0) + 1. The +1s, and the -2^23 b that the offset of x
// adds to each tap, are summed into one constant.
struct FeedForwardTaps {
  __m128i magnitude[3];
  __m128i sign[3];
  __m128i constant;
};

FeedForwardTaps MakeTaps(const FiveTermWords& words) {
  const int64_t b[3] = {words.b0, words.b1, words.b2};
  FeedForwardTaps taps;
  uint64_t constant = 0;
  for (int k = 0; k < 3; ++k) {
    const bool negative = b[k] < 0;
    const uint64_t bits = static_cast<uint64_t>(b[k]);
    const uint64_t magnitude = negative ? 0 - bits : bits;
    taps.magnitude[k] = _mm_set1_epi64x(static_cast<long long>(magnitude));
    taps.sign[k] = _mm_set1_epi64x(negative ? -1 : 0);
    constant += negative ? 1 : 0;
    constant -= bits << kInputOffsetShift;
  }
  taps.constant = _mm_set1_epi64x(static_cast<long long>(constant));
  return taps;
}

[[gnu::always_inline]] inline __m128i SignedProduct(__m128i x, __m128i magnitude, __m128i sign) {
  return _mm_xor_si128(_mm_mul_epu32(x, magnitude), sign);
}

// Lanes of x, x1 and x2 for the same two outputs.
[[gnu::always_inline]] inline __m128i FeedForward(const FeedForwardTaps& t, __m128i x,
                                                  __m128i x1, __m128i x2) {
  const __m128i p0 = SignedProduct(x, t.magnitude[0], t.sign[0]);
  const __m128i p1 = SignedProduct(x1, t.magnitude[1], t.sign[1]);
  const __m128i p2 = SignedProduct(x2, t.magnitude[2], t.sign[2]);
  return _mm_add_epi64(_mm_add_epi64(p0, p1), _mm_add_epi64(p2, t.constant));
}

// Four consecutive samples as offset x in two lane pairs: (s0, s1), (s2, s3).
[[gnu::always_inline]] inline void LoadOffsetInputs(const int16_t* samples, __m128i& first,
                                                    __m128i& second) {
  const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples));
  const __m128i unsigned16 = _mm_xor_si128(raw, _mm_set1_epi16(INT16_MIN));  // sample + 2^15
  // (sample + 2^15) << 16 in each 32-bit lane, then down to << 8.
  const __m128i scaled = _mm_srli_epi32(_mm_unpacklo_epi16(_mm_setzero_si128(), unsigned16),
                                        16 - kSampleShift);
  first = _mm_unpacklo_epi32(scaled, scaled);
  second = _mm_unpackhi_epi32(scaled, scaled);
}

inline __m128i OffsetPair(Word first, Word second) {
  return _mm_set_epi64x(second + kInputOffset, first + kInputOffset);
}

// (a's second lane, b's first lane).
[[gnu::always_inline]] inline __m128i Straddle(__m128i a, __m128i b) {
  return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b), 1));
}

[[gnu::always_inline]] inline uint64_t FirstLane(__m128i v) {
  return static_cast<uint64_t>(_mm_cvtsi128_si64(v));
}
[[gnu::always_inline]] inline uint64_t SecondLane(__m128i v) {
  return FirstLane(_mm_unpackhi_epi64(v, v));
}

// The recursion: y = (feedForward - a2 y2 - a1 y1) >> 24, with the a1 term,
// the one on the chain, last.
struct Feedback {
  uint64_t a1, a2;
};

[[gnu::always_inline]] inline Word NextY(const Feedback& fb, uint64_t feedForward, Word y1,
                                         Word y2) {
  const uint64_t acc = feedForward - fb.a2 * static_cast<uint64_t>(y2) -
                       fb.a1 * static_cast<uint64_t>(y1);
  return static_cast<Word>(static_cast<int64_t>(acc) >> kCoefficientShift);
}

// The same sum for one sample, from scalar inputs: the pass's first and last
// few samples, which do not fill a vector round.
inline uint64_t ScalarFeedForward(const FiveTermWords& w, Word x, Word x1, Word x2) {
  return static_cast<uint64_t>(w.b0) * static_cast<uint64_t>(x) +
         static_cast<uint64_t>(w.b1) * static_cast<uint64_t>(x1) +
         static_cast<uint64_t>(w.b2) * static_cast<uint64_t>(x2);
}

// x of frame `frame` on `channel`: from the samples, or from the history for
// the two frames before the pass.
inline Word InputAt(const int16_t* samples, const ChannelHistory& h, int channels, int channel,
                    int32_t frame) {
  if (frame >= 0) return static_cast<Word>(samples[frame * channels + channel]) << kSampleShift;
  return frame == -1 ? h.x1 : h.x2;
}

// Writes every y of an accepted pass as its 16-bit sample: PACKSSDW clamps
// floor(y / 256) to int16 as SaturatePcm16 does.
void WriteSamples(const int32_t* ys, int16_t* samples, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(ys + i));
    const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(ys + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i),
                     _mm_packs_epi32(_mm_srai_epi32(low, kSampleShift),
                                     _mm_srai_epi32(high, kSampleShift)));
  }
  for (; i < count; ++i) samples[i] = SaturatePcm16(ys[i]);
}

// Finishes an accepted pass: histories from its last two frames, then the
// samples (the inputs are read first, they are overwritten).
template <int kChannels>
void Accept(ChannelHistory (&history)[kChannels], const Word (&y1)[kChannels],
            const Word (&y2)[kChannels], const int32_t* ys, int16_t* samples, int32_t frames) {
  for (int ch = 0; ch < kChannels; ++ch) {
    const ChannelHistory before = history[ch];
    history[ch] = {InputAt(samples, before, kChannels, ch, frames - 1),
                   InputAt(samples, before, kChannels, ch, frames - 2), y1[ch], y2[ch]};
  }
  WriteSamples(ys, samples, frames * kChannels);
}

// Mono: four samples a round, as two lane pairs of consecutive samples.
bool MonoPass(const FiveTermWords& words, ChannelHistory (&history)[1], int16_t* samples,
              int32_t frames) {
  const FeedForwardTaps taps = MakeTaps(words);
  const Feedback fb{static_cast<uint64_t>(words.a1), static_cast<uint64_t>(words.a2)};
  alignas(16) int32_t ys[kBlockFrames];
  OverflowRecord overflow;
  const ChannelHistory& h = history[0];
  Word y1 = h.y1;
  Word y2 = h.y2;
  __m128i earlier = OffsetPair(h.x2, h.x1);  // the two samples before the round
  int32_t n = 0;
  for (; n + 4 <= frames; n += 4) {
    __m128i first, second;
    LoadOffsetInputs(samples + n, first, second);
    const __m128i f0 = FeedForward(taps, first, Straddle(earlier, first), earlier);
    const __m128i f1 = FeedForward(taps, second, Straddle(first, second), first);
    earlier = second;
    // y1 and y2 trade places each sample rather than moving.
    y2 = NextY(fb, FirstLane(f0), y1, y2);
    overflow.Record(0, y2);
    ys[n] = static_cast<int32_t>(y2);
    y1 = NextY(fb, SecondLane(f0), y2, y1);
    overflow.Record(0, y1);
    ys[n + 1] = static_cast<int32_t>(y1);
    y2 = NextY(fb, FirstLane(f1), y1, y2);
    overflow.Record(0, y2);
    ys[n + 2] = static_cast<int32_t>(y2);
    y1 = NextY(fb, SecondLane(f1), y2, y1);
    overflow.Record(0, y1);
    ys[n + 3] = static_cast<int32_t>(y1);
  }
  for (; n < frames; ++n) {
    const uint64_t feedForward =
        ScalarFeedForward(words, InputAt(samples, h, 1, 0, n), InputAt(samples, h, 1, 0, n - 1),
                          InputAt(samples, h, 1, 0, n - 2));
    const Word y = NextY(fb, feedForward, y1, y2);
    overflow.Record(0, y);
    ys[n] = static_cast<int32_t>(y);
    y2 = y1;
    y1 = y;
  }
  if (!overflow.AllFitted()) return false;
  Accept<1>(history, {y1}, {y2}, ys, samples, frames);
  return true;
}

// Stereo: two frames a round, each frame one lane pair (left, right).
bool StereoPass(const FiveTermWords& words, ChannelHistory (&history)[2], int16_t* samples,
                int32_t frames) {
  const FeedForwardTaps taps = MakeTaps(words);
  const Feedback fb{static_cast<uint64_t>(words.a1), static_cast<uint64_t>(words.a2)};
  alignas(16) int32_t ys[kBlockFrames * 2];
  OverflowRecord overflow;
  const ChannelHistory& left = history[0];
  const ChannelHistory& right = history[1];
  Word y1[2] = {left.y1, right.y1};
  Word y2[2] = {left.y2, right.y2};
  __m128i x1 = OffsetPair(left.x1, right.x1);
  __m128i x2 = OffsetPair(left.x2, right.x2);
  int32_t n = 0;
  for (; n + 2 <= frames; n += 2) {
    __m128i first, second;
    LoadOffsetInputs(samples + 2 * n, first, second);
    const __m128i f0 = FeedForward(taps, first, x1, x2);
    const __m128i f1 = FeedForward(taps, second, first, x1);
    x2 = first;
    x1 = second;
    y2[0] = NextY(fb, FirstLane(f0), y1[0], y2[0]);
    y2[1] = NextY(fb, SecondLane(f0), y1[1], y2[1]);
    y1[0] = NextY(fb, FirstLane(f1), y2[0], y1[0]);
    y1[1] = NextY(fb, SecondLane(f1), y2[1], y1[1]);
    overflow.Record(0, y2[0]);
    overflow.Record(0, y2[1]);
    overflow.Record(0, y1[0]);
    overflow.Record(0, y1[1]);
    ys[2 * n] = static_cast<int32_t>(y2[0]);
    ys[2 * n + 1] = static_cast<int32_t>(y2[1]);
    ys[2 * n + 2] = static_cast<int32_t>(y1[0]);
    ys[2 * n + 3] = static_cast<int32_t>(y1[1]);
  }
  if (n < frames) {  // one frame left
    for (int ch = 0; ch < 2; ++ch) {
      const ChannelHistory& h = history[ch];
      const uint64_t feedForward = ScalarFeedForward(words, InputAt(samples, h, 2, ch, n),
                                                     InputAt(samples, h, 2, ch, n - 1),
                                                     InputAt(samples, h, 2, ch, n - 2));
      const Word y = NextY(fb, feedForward, y1[ch], y2[ch]);
      overflow.Record(0, y);
      ys[2 * n + ch] = static_cast<int32_t>(y);
      y2[ch] = y1[ch];
      y1[ch] = y;
    }
  }
  if (!overflow.AllFitted()) return false;
  Accept<2>(history, y1, y2, ys, samples, frames);
  return true;
}

}  // namespace

template <>
bool RunVectorPass<1>(const FiveTermWords& words, ChannelHistory (&history)[1], int16_t* samples,
                      int32_t frames) {
  return MonoPass(words, history, samples, frames);
}

template <>
bool RunVectorPass<2>(const FiveTermWords& words, ChannelHistory (&history)[2], int16_t* samples,
                      int32_t frames) {
  return StereoPass(words, history, samples, frames);
}

}  // namespace sonquet::dsp::detail

#endif
