#include "vector_pass.h"

#include <emmintrin.h>

#include <type_traits>
#include <utility>

#include "sonquet/dsp/float_pcm24.h"

namespace sonquet::dsp::detail {

namespace {

static_assert(sizeof(Word) == sizeof(int64_t));

template <class Sample>
using FormatOf = std::conditional_t<std::is_same_v<Sample, int16_t>, Pcm16, Pcm24>;

// In the vector lanes x is held offset, never negative: PMULUDQ multiplies the
// unsigned 32-bit values at dwords 0 and 2 (the others are never read). At 16
// bits x + 2^23 = (sample + 2^15) x 256, in [0, 2^24); at 24 bits x + 2^31,
// the sample's sign bit flipped, in [0, 2^32) for any 32-bit sample.
template <class Format>
constexpr int kInputOffsetShift = std::is_same_v<Format, Pcm16> ? 23 : 31;
template <class Format>
constexpr int64_t kInputOffset = int64_t{1} << kInputOffsetShift<Format>;

// The feed-forward sum b0 x + b1 x1 + b2 x2 is formed as
// +-|b0| x' +-|b1| x1' +-|b2| x2' - 2^n (b0 + b1 + b2), modulo 2^64, with
// x' = x + 2^n: each product is one PMULUDQ (|b| is at most 2^31) and the
// signs, fixed for a pass, select adds or subtracts at compile time.
struct FeedForwardTaps {
  __m128i magnitude[3];
  __m128i constant;
};

template <class Format>
FeedForwardTaps MakeTaps(const FiveTermWords& words) {
  const int64_t b[3] = {words.b0, words.b1, words.b2};
  FeedForwardTaps taps;
  uint64_t constant = 0;
  for (int k = 0; k < 3; ++k) {
    const uint64_t bits = static_cast<uint64_t>(b[k]);
    const uint64_t magnitude = b[k] < 0 ? 0 - bits : bits;
    taps.magnitude[k] = _mm_set1_epi64x(static_cast<long long>(magnitude));
    constant -= bits << kInputOffsetShift<Format>;
  }
  taps.constant = _mm_set1_epi64x(static_cast<long long>(constant));
  return taps;
}

// The signs of b0, b1 and b2 as bits 0, 1 and 2.
int SignPattern(const FiveTermWords& words) {
  return (words.b0 < 0 ? 1 : 0) | (words.b1 < 0 ? 2 : 0) | (words.b2 < 0 ? 4 : 0);
}

template <bool kNegative>
[[gnu::always_inline]] inline __m128i AddProduct(__m128i sum, __m128i x, __m128i magnitude) {
  const __m128i product = _mm_mul_epu32(x, magnitude);
  return kNegative ? _mm_sub_epi64(sum, product) : _mm_add_epi64(sum, product);
}

template <int kSigns>
[[gnu::always_inline]] inline __m128i FeedForward(const FeedForwardTaps& t, __m128i x,
                                                  __m128i x1, __m128i x2) {
  __m128i sum = AddProduct<(kSigns & 1) != 0>(t.constant, x, t.magnitude[0]);
  sum = AddProduct<(kSigns & 2) != 0>(sum, x1, t.magnitude[1]);
  return AddProduct<(kSigns & 4) != 0>(sum, x2, t.magnitude[2]);
}

// Four consecutive samples as offset x, one per dword.
[[gnu::always_inline]] inline __m128i LoadOffsetInputs(const int16_t* samples) {
  const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples));
  const __m128i unsigned16 = _mm_xor_si128(raw, _mm_set1_epi16(INT16_MIN));  // sample + 2^15
  return _mm_slli_epi32(_mm_unpacklo_epi16(unsigned16, _mm_setzero_si128()), kSampleShift);
}

[[gnu::always_inline]] inline __m128i LoadOffsetInputs(const int32_t* samples) {
  const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
  return _mm_xor_si128(raw, _mm_set1_epi32(INT32_MIN));  // sample + 2^31
}

// Lanes (dwords i and j of v); every product gets its own, so none is copied.
template <int i, int j>
[[gnu::always_inline]] inline __m128i Lanes(__m128i v) {
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(j, j, i, i));
}

// The dwords before a round: offset x of the two frames before the pass.
template <class Format>
inline __m128i OffsetDwords(Word d0, Word d1, Word d2, Word d3) {
  constexpr int64_t offset = kInputOffset<Format>;
  return _mm_set_epi32(static_cast<int32_t>(d3 + offset), static_cast<int32_t>(d2 + offset),
                       static_cast<int32_t>(d1 + offset), static_cast<int32_t>(d0 + offset));
}

// The recursion, with the a words negated for the pass so the sum is all
// adds: acc = feedForward + (-a2) y2 + k1 e1 + k2 e2 + (-a1) y1, y = acc >>
// 24, the a1 term, the one on the chain, last. Each saved fraction e = acc -
// (y << 24) (the low 24 bits, y unclamped in a fast pass) enters as its acc
// itself, with k1 << 24 taken off -a1 and k2 << 24 off -a2 to take y1 << 24
// and y2 << 24 back out: the same sum modulo 2^64, no mask, and for k1 = 2
// one LEA ahead of the chain.
template <ErrorShaping shaping>
struct Feedback {
  static constexpr uint64_t kOne = uint64_t{1} << kCoefficientShift;
  uint64_t minusA1LessK1, minusA2LessK2;
  explicit Feedback(const FiveTermWords& w)
      : minusA1LessK1(0 - static_cast<uint64_t>(w.a1) - kLastWeight<shaping> * kOne),
        minusA2LessK2(0 - static_cast<uint64_t>(w.a2) - kSecondLastWeight<shaping> * kOne) {}
};

// The acc that carries a fraction e and its y into a pass: e + (y << 24).
inline uint64_t CarriedAcc(Word e, Word y) {
  return static_cast<uint64_t>(e) + (static_cast<uint64_t>(y) << kCoefficientShift);
}

// The chain from y1 to y written out as IMUL, then LEA and SAR for y beside an
// ADD for acc (docs/performance.md). `acc1` is the last sample's acc; `acc`
// goes in as the one before it and comes out as this sample's, so callers
// trade the two places from sample to sample as they do y1 and y2.
template <ErrorShaping shaping>
[[gnu::always_inline]] inline Word NextY(const Feedback<shaping>& fb, uint64_t feedForward,
                                         Word y1, Word y2, uint64_t acc1, uint64_t& acc) {
  uint64_t sum =
      feedForward + fb.minusA2LessK2 * static_cast<uint64_t>(y2) + FedBack<shaping>(acc1, acc);
  uint64_t product = fb.minusA1LessK1;
  Word y;
  static_assert(kCoefficientShift == 24);
  asm("imulq %[y1], %[product]\n\t"
      "leaq (%[sum],%[product]), %[y]\n\t"
      "addq %[product], %[sum]\n\t"
      "sarq $24, %[y]"
      : [sum] "+r"(sum), [product] "+r"(product), [y] "=&r"(y)
      : [y1] "r"(y1)
      : "cc");
  acc = sum;
  return y;
}

// The same sum for one sample, from scalar inputs: the pass's last few
// samples, which do not fill a vector round.
inline uint64_t ScalarFeedForward(const FiveTermWords& w, Word x, Word x1, Word x2) {
  return static_cast<uint64_t>(w.b0) * static_cast<uint64_t>(x) +
         static_cast<uint64_t>(w.b1) * static_cast<uint64_t>(x1) +
         static_cast<uint64_t>(w.b2) * static_cast<uint64_t>(x2);
}

// x of frame `frame` on `channel`: from the samples, or from the history for
// the two frames before the pass.
template <class Sample>
inline Word InputAt(const Sample* samples, const History& h, int channels, int channel,
                    int32_t frame) {
  if (frame >= 0) return FormatOf<Sample>::In(samples[frame * channels + channel]);
  return frame == -1 ? h.x1 : h.x2;
}

[[gnu::always_inline]] inline uint64_t FirstLane(__m128i v) {
  return static_cast<uint64_t>(_mm_cvtsi128_si64(v));
}

// The floats of y over 2^23, FloatFromPcm24(Headroom24::Out(y)), from four
// y's low words: a float chain's output is not limited to full scale.
[[gnu::always_inline]] inline void StoreFloats(float* samples, __m128i lowWords) {
  _mm_storeu_ps(samples, FourFloatsFromPcm24(lowWords));
}

inline float FloatOf(uint64_t y) { return FloatFromPcm24(Headroom24::Out(static_cast<Word>(y))); }

// Whether every y fitted 32 bits, noted as the floats are written: y + 2^31
// then has a zero high half, so the OR of them all has.
struct FitTest {
  __m128i vectors = _mm_setzero_si128();
  uint64_t scalars = 0;
  [[gnu::always_inline]] void Note(__m128i twoYs) {
    vectors = _mm_or_si128(vectors, _mm_add_epi64(twoYs, _mm_set1_epi64x(int64_t{1} << 31)));
  }
  void Note(uint64_t y) { scalars |= y + (uint64_t{1} << 31); }
  bool AllFitted() const {
    const uint64_t all =
        scalars | FirstLane(vectors) | FirstLane(_mm_unpackhi_epi64(vectors, vectors));
    return all >> 32 == 0;
  }
};

[[gnu::always_inline]] inline __m128i LoadTwo(const uint64_t* ys) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(ys));
}

// The low words of lanes 0 of a and b, then lanes 1 (dwords 0 and 2 of each).
[[gnu::always_inline]] inline __m128i LowWordsOf(__m128i a, __m128i b) {
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

// The low 32 bits of four 64-bit y.
[[gnu::always_inline]] inline __m128i LowWords(const uint64_t* ys) {
  return LowWordsOf(LoadTwo(ys), LoadTwo(ys + 2));
}

// Writes every y of an accepted pass (each fits 32 bits) as its 16-bit
// sample: PACKSSDW clamps floor(y / 256) to int16 as Pcm16::Out does.
void WriteSamples(const uint64_t* ys, int16_t* samples, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i),
                     _mm_packs_epi32(_mm_srai_epi32(LowWords(ys + i), kSampleShift),
                                     _mm_srai_epi32(LowWords(ys + i + 4), kSampleShift)));
  }
  for (; i < count; ++i) samples[i] = Pcm16::Out(static_cast<Word>(ys[i]));
}

// The same at 24 bits: y limited to [-2^23, 2^23 - 1] as Pcm24::Out does, by
// compares and masks (SSE2 has no 32-bit min or max).
[[gnu::always_inline]] inline __m128i Pcm24Words(const uint64_t* ys) {
  const __m128i low = _mm_set1_epi32(static_cast<int32_t>(Pcm24::kMin));
  const __m128i high = _mm_set1_epi32(static_cast<int32_t>(Pcm24::kMax));
  __m128i y = LowWords(ys);
  const __m128i above = _mm_cmpgt_epi32(y, high);
  y = _mm_or_si128(_mm_andnot_si128(above, y), _mm_and_si128(above, high));
  const __m128i below = _mm_cmpgt_epi32(low, y);
  return _mm_or_si128(_mm_andnot_si128(below, y), _mm_and_si128(below, low));
}

void WriteSamples(const uint64_t* ys, int32_t* samples, int32_t count) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), Pcm24Words(ys + i));
  }
  for (; i < count; ++i) samples[i] = Pcm24::Out(static_cast<Word>(ys[i]));
}

// And with a float chain's headroom: y whole, its low word.
void WriteWholeSamples(const uint64_t* ys, int32_t* samples, int32_t count) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), LowWords(ys + i));
  }
  for (; i < count; ++i) samples[i] = Headroom24::Out(static_cast<Word>(ys[i]));
}

// The samples of a format from y that all fit 32 bits.
template <class Format>
void WriteFormat(const uint64_t* ys, typename Format::Sample* samples, int32_t count) {
  if constexpr (std::is_same_v<Format, Headroom24>) WriteWholeSamples(ys, samples, count);
  else WriteSamples(ys, samples, count);
}

// Writes every y of a mono pass as its float, and returns whether all fitted
// 32 bits (the floats are written either way).
bool WriteFloatsTestingFit(const uint64_t* ys, float* samples, int32_t count) {
  FitTest fit;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i first = LoadTwo(ys + i);
    const __m128i second = LoadTwo(ys + i + 2);
    fit.Note(first);
    fit.Note(second);
    StoreFloats(samples + i, LowWordsOf(first, second));
  }
  for (; i < count; ++i) {
    fit.Note(ys[i]);
    samples[i] = FloatOf(ys[i]);
  }
  return fit.AllFitted();
}

// The same for a stereo pass's interleaved y, written to the two channels.
bool WriteStereoFloatsTestingFit(const uint64_t* ys, float* const (&samples)[2], int32_t frames) {
  FitTest fit;
  int32_t f = 0;
  for (; f + 4 <= frames; f += 4) {
    const __m128i frames01[2] = {LoadTwo(ys + 2 * f), LoadTwo(ys + 2 * f + 2)};
    const __m128i frames23[2] = {LoadTwo(ys + 2 * f + 4), LoadTwo(ys + 2 * f + 6)};
    for (const __m128i& two : {frames01[0], frames01[1], frames23[0], frames23[1]}) fit.Note(two);
    const __m128 first = _mm_castsi128_ps(LowWordsOf(frames01[0], frames01[1]));  // l0 r0 l1 r1
    const __m128 second = _mm_castsi128_ps(LowWordsOf(frames23[0], frames23[1]));  // l2 r2 l3 r3
    StoreFloats(samples[0] + f,
                _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))));
    StoreFloats(samples[1] + f,
                _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1))));
  }
  for (; f < frames; ++f) {
    for (int ch = 0; ch < 2; ++ch) {
      fit.Note(ys[2 * f + ch]);
      samples[ch][f] = FloatOf(ys[2 * f + ch]);
    }
  }
  return fit.AllFitted();
}

// Four floats of a channel into its kept 24-bit samples at `xs`, returned
// offset for the lanes (x + 2^31).
[[gnu::always_inline]] inline __m128i ConvertFour(const float* input, int32_t* xs) {
  const __m128i x = Pcm24FromFourFloatsRoundingToNearest(_mm_loadu_ps(input));
  _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
  return _mm_xor_si128(x, _mm_set1_epi32(INT32_MIN));
}

// The frames of a channel after its last round, fewer than four (n a multiple
// of four), converted alike through a zero-padded round.
inline void ConvertRest(const float* input, int32_t* xs, int32_t n, int32_t frames) {
  if (n == frames) return;
  alignas(16) float rest[4] = {};
  for (int32_t i = n; i < frames; ++i) rest[i - n] = input[i];
  _mm_store_si128(reinterpret_cast<__m128i*>(xs + n),
                  Pcm24FromFourFloatsRoundingToNearest(_mm_load_ps(rest)));
}

// Counts a channel's zero inputs down through a pass as RunPass does: false
// when they reach silence within it, which only RunPass writes; else
// `zerosLeft` is carried out of the pass. Off the chain, and cheap where no
// silence comes: it can come only through a run carried in from the last
// pass, or through a run of zerosToSilence (at least 64) inputs, which holds
// two 32 apart at multiples of 32; otherwise only the run ending the pass
// counts.
template <class InputAt>
bool CountZeros(Word& zerosLeft, Word zerosToSilence, int32_t frames, const InputAt& inputAt) {
  bool mayFallSilent = zerosToSilence < 64 || (zerosLeft < zerosToSilence && inputAt(0) == 0);
  for (int32_t n = 32; n < frames && !mayFallSilent; n += 32) {
    mayFallSilent = inputAt(n) == 0 && inputAt(n - 32) == 0;
  }
  if (mayFallSilent) {
    Word left = zerosLeft;
    for (int32_t n = 0; n < frames; ++n) {
      left = inputAt(n) != 0 ? zerosToSilence : left - 1;
      if (left <= 0) return false;
    }
    zerosLeft = left;
    return true;
  }
  int32_t ending = 0;  // zeros
  while (ending < frames && inputAt(frames - 1 - ending) == 0) ++ending;
  zerosLeft = ending == frames ? zerosLeft - frames : zerosToSilence - ending;
  return true;
}

// Where a mono pass reads its inputs and writes its outputs. In place: the
// samples of a format, inputs read before the outputs are written over them.
template <class InFormat>
struct InPlace {
  using Format = InFormat;
  typename Format::Sample* samples;
  [[gnu::always_inline]] __m128i LoadOffset(int32_t n) const {
    return LoadOffsetInputs(samples + n);
  }
  void ReadRest(int32_t, int32_t) const {}
  Word At(const History& h, int32_t n) const { return InputAt(samples, h, 1, 0, n); }
  static constexpr bool kFitNotedInLoop = true;
  bool Write(const uint64_t* ys, int32_t frames) const {
    WriteFormat<Format>(ys, samples, frames);
    return true;
  }
};

// A plug-in's float channel, read as Pcm24FromFloats would and written as
// FloatsFromPcm24 would; the output may be the input. Each input is kept as
// its 24-bit sample in `xs` for the rest of the pass and the histories.
struct FloatChannel {
  using Format = Headroom24;
  const float* input;
  float* output;
  int32_t* xs;  // kBlockFrames, 16-byte aligned
  [[gnu::always_inline]] __m128i LoadOffset(int32_t n) const {
    return ConvertFour(input + n, xs + n);
  }
  void ReadRest(int32_t n, int32_t frames) const { ConvertRest(input, xs, n, frames); }
  Word At(const History& h, int32_t n) const { return InputAt(xs, h, 1, 0, n); }
  // The fit is tested as the floats are written, which leaves the chain's
  // loop fewer instructions; a pass that did not fit is redone from xs.
  static constexpr bool kFitNotedInLoop = false;
  bool Write(const uint64_t* ys, int32_t frames) const {
    return WriteFloatsTestingFit(ys, output, frames);
  }
};

// Whether every y of a pass fitted 32 bits, noted as RunPass does on 64-bit
// targets: ANDing y - 2^31 keeps a high word of all ones while all fit.
struct FitRecord {
  uint64_t bits = ~uint64_t{0};
  void Note(Word y) { bits &= static_cast<uint64_t>(y) - (uint64_t{1} << 31); }
  bool AllFitted() const { return bits >> 32 == 0xFFFFFFFFu; }
};

// For a channel whose Write tests the fit: nothing noted in the loop.
struct FitTestedOnWrite {
  void Note(Word) {}
  bool AllFitted() const { return true; }
};

// Whether every y fits 32 bits, for the player's stereo pass, which tests
// after its loop; its mono pass notes it within (docs/performance.md).
bool AllFit(const uint64_t* ys, int32_t count) {
  FitTest fit;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    fit.Note(LoadTwo(ys + i));
    fit.Note(LoadTwo(ys + i + 2));
  }
  for (; i < count; ++i) fit.Note(ys[i]);
  return fit.AllFitted();
}

// Where a stereo pass reads its inputs and writes its outputs, kRoundFrames
// frames a round, each frame's offset x as the lanes (left, right). In place:
// interleaved samples of a format, two frames a round.
template <class InFormat>
struct Interleaved {
  using Format = InFormat;
  static constexpr int kRoundFrames = 2;
  typename Format::Sample* samples;
  [[gnu::always_inline]] void LoadLanes(int32_t n, __m128i (&lanes)[kRoundFrames]) const {
    const __m128i now = LoadOffsetInputs(samples + 2 * n);
    lanes[0] = Lanes<0, 1>(now);
    lanes[1] = Lanes<2, 3>(now);
  }
  void ReadRest(int32_t, int32_t) const {}
  Word At(const History& h, int ch, int32_t n) const { return InputAt(samples, h, 2, ch, n); }
  bool Write(const uint64_t* ys, int32_t frames) const {
    if (!AllFit(ys, frames * 2)) return false;
    WriteFormat<Format>(ys, samples, frames * 2);
    return true;
  }
};

// Frame f of four as stereo lanes: (left, left, right, right) of its words.
template <int f>
[[gnu::always_inline]] inline __m128i FrameLanes(__m128 left, __m128 right) {
  return _mm_castps_si128(_mm_shuffle_ps(left, right, _MM_SHUFFLE(f, f, f, f)));
}

// A plug-in's two float channels, four frames a round, as FloatChannel; `xs`
// keeps each channel's 24-bit samples, left then right.
struct FloatChannels {
  using Format = Headroom24;
  static constexpr int kRoundFrames = 4;
  const float* input[2];
  float* output[2];
  int32_t* xs;  // kBlockFrames a channel, 16-byte aligned
  [[gnu::always_inline]] void LoadLanes(int32_t n, __m128i (&lanes)[kRoundFrames]) const {
    const __m128 left = _mm_castsi128_ps(ConvertFour(input[0] + n, xs + n));
    const __m128 right = _mm_castsi128_ps(ConvertFour(input[1] + n, xs + kBlockFrames + n));
    lanes[0] = FrameLanes<0>(left, right);
    lanes[1] = FrameLanes<1>(left, right);
    lanes[2] = FrameLanes<2>(left, right);
    lanes[3] = FrameLanes<3>(left, right);
  }
  void ReadRest(int32_t n, int32_t frames) const {
    for (int ch = 0; ch < 2; ++ch) ConvertRest(input[ch], xs + ch * kBlockFrames, n, frames);
  }
  Word At(const History& h, int ch, int32_t n) const {
    return InputAt(xs + ch * kBlockFrames, h, 1, 0, n);
  }
  bool Write(const uint64_t* ys, int32_t frames) const {
    return WriteStereoFloatsTestingFit(ys, output, frames);
  }
};

// The feed-forward sums of a round go through memory to the scalar
// recursion; the barrier keeps them there (docs/performance.md).
[[gnu::always_inline]] inline void StoreRound(uint64_t* at, __m128i first, __m128i second) {
  auto* slots = reinterpret_cast<__m128i*>(at);
  _mm_store_si128(slots, first);
  _mm_store_si128(slots + 1, second);
  asm("" : "+m"(slots[0]), "+m"(slots[1]));
}

// A pass's histories, carried fractions and zero counts, taken from the
// state and given back only when the pass is kept.
template <int kChannels>
struct PassState {
  History h[kChannels];
  Carry carry[kChannels];
  Word zerosToSilence;
  explicit PassState(const BiquadState& s) : zerosToSilence(s.zerosToSilence) {
    for (int ch = 0; ch < kChannels; ++ch) {
      h[ch] = LoadHistory(s, ch);
      carry[ch] = LoadCarry(s, ch);
    }
  }
  void StoreInto(BiquadState& s) const {
    for (int ch = 0; ch < kChannels; ++ch) {
      StoreHistory(s, ch, h[ch]);
      StoreCarry(s, ch, carry[ch]);
    }
  }
};

// One pass per sign pattern of b0, b1, b2 (bits 0, 1, 2 of kSigns), per error
// shaping and per channel count, which the state's extent picks. `sums` holds
// each sample's feed-forward sum; mono keeps the y apart in `ys`, stereo
// writes each over its sum (docs/performance.md).

// Lanes of word i of the round before and word j of this one.
template <int i, int j>
[[gnu::always_inline]] inline __m128i StraddlingLanes(__m128i before, __m128i now) {
  return _mm_castps_si128(
      _mm_shuffle_ps(_mm_castsi128_ps(before), _mm_castsi128_ps(now), _MM_SHUFFLE(j, j, i, i)));
}

// Mono: four samples a round, the lanes of samples 0 and 2 of the round in
// one vector and of 1 and 3 in the other, which takes three shuffles.
template <int kSigns, ErrorShaping shaping, class Channel>
bool SignedPass(const FiveTermWords& words, PassState<1>& state, Channel channel, int32_t frames) {
  using Format = typename Channel::Format;
  const FeedForwardTaps taps = MakeTaps<Format>(words);
  const Feedback<shaping> fb(words);
  alignas(16) uint64_t sums[kBlockFrames];
  alignas(16) uint64_t ys[kBlockFrames];
  std::conditional_t<Channel::kFitNotedInLoop, FitRecord, FitTestedOnWrite> fit;
  const History& h = state.h[0];
  Word y1 = h.y1;
  Word y2 = h.y2;
  uint64_t acc1 = CarriedAcc(state.carry[0].e1, y1);
  uint64_t acc2 = CarriedAcc(state.carry[0].e2, y2);
  __m128i earlier = OffsetDwords<Format>(0, 0, h.x2, h.x1);  // x of the round before, in dwords 2 and 3
  int32_t n = 0;
  for (; n + 4 <= frames; n += 4) {
    const __m128i now = channel.LoadOffset(n);  // x0 x1 x2 x3
    const __m128i odd = _mm_shuffle_epi32(now, _MM_SHUFFLE(3, 3, 1, 1));  // x1 x3, no copy
    const __m128i back1 = StraddlingLanes<3, 1>(earlier, now);              // x-1 x1
    const __m128i back2 = StraddlingLanes<2, 0>(earlier, now);              // x-2 x0
    StoreRound(sums + n, FeedForward<kSigns>(taps, now, back1, back2),
               FeedForward<kSigns>(taps, odd, now, back1));
    earlier = now;
    // y1 and y2, and the accs, trade places each sample rather than moving.
    y2 = NextY(fb, sums[n], y1, y2, acc1, acc2);
    ys[n] = static_cast<uint64_t>(y2);
    fit.Note(y2);
    y1 = NextY(fb, sums[n + 2], y2, y1, acc2, acc1);
    ys[n + 1] = static_cast<uint64_t>(y1);
    fit.Note(y1);
    y2 = NextY(fb, sums[n + 1], y1, y2, acc1, acc2);
    ys[n + 2] = static_cast<uint64_t>(y2);
    fit.Note(y2);
    y1 = NextY(fb, sums[n + 3], y2, y1, acc2, acc1);
    ys[n + 3] = static_cast<uint64_t>(y1);
    fit.Note(y1);
  }
  channel.ReadRest(n, frames);
  for (; n < frames; ++n) {
    const uint64_t sum = ScalarFeedForward(words, channel.At(h, n), channel.At(h, n - 1),
                                           channel.At(h, n - 2));
    const Word y = NextY(fb, sum, y1, y2, acc1, acc2);
    std::swap(acc1, acc2);
    ys[n] = static_cast<uint64_t>(y);
    fit.Note(y);
    y2 = y1;
    y1 = y;
  }
  Carry carry = state.carry[0];
  if (!CountZeros(carry.zerosLeft, state.zerosToSilence, frames,
                  [&](int32_t i) { return channel.At(h, i); })) {
    return false;
  }
  // The inputs' histories are read before the outputs are written over them.
  const History after = {channel.At(h, frames - 1), channel.At(h, frames - 2), y1, y2};
  if (!fit.AllFitted() || !channel.Write(ys, frames)) return false;
  carry.e1 = static_cast<Word>(acc1) & kFractionMask;
  carry.e2 = static_cast<Word>(acc2) & kFractionMask;
  state.h[0] = after;
  state.carry[0] = carry;
  return true;
}

// Stereo: the lanes (left, right) of one frame, each frame's lanes formed
// once and kept for the two frames after it.
template <int kSigns, ErrorShaping shaping, class Channels>
bool SignedPass(const FiveTermWords& words, PassState<2>& state, Channels channels,
                int32_t frames) {
  using Format = typename Channels::Format;
  constexpr int kRound = Channels::kRoundFrames;
  const FeedForwardTaps taps = MakeTaps<Format>(words);
  const Feedback<shaping> fb(words);
  alignas(16) uint64_t sums[kBlockFrames * 2];
  const History& left = state.h[0];
  const History& right = state.h[1];
  // Separate locals, not arrays, so they stay in registers.
  Word leftY1 = left.y1, leftY2 = left.y2, rightY1 = right.y1, rightY2 = right.y2;
  uint64_t leftAcc1 = CarriedAcc(state.carry[0].e1, leftY1);
  uint64_t leftAcc2 = CarriedAcc(state.carry[0].e2, leftY2);
  uint64_t rightAcc1 = CarriedAcc(state.carry[1].e1, rightY1);
  uint64_t rightAcc2 = CarriedAcc(state.carry[1].e2, rightY2);
  // The two frames before the round.
  __m128i before2 = OffsetDwords<Format>(left.x2, left.x2, right.x2, right.x2);
  __m128i before1 = OffsetDwords<Format>(left.x1, left.x1, right.x1, right.x1);
  int32_t n = 0;
  for (; n + kRound <= frames; n += kRound) {
    __m128i lanes[kRound];
    channels.LoadLanes(n, lanes);
    uint64_t* const round = sums + 2 * n;
    StoreRound(round, FeedForward<kSigns>(taps, lanes[0], before1, before2),
               FeedForward<kSigns>(taps, lanes[1], lanes[0], before1));
    if constexpr (kRound == 4) {
      StoreRound(round + 4, FeedForward<kSigns>(taps, lanes[2], lanes[1], lanes[0]),
                 FeedForward<kSigns>(taps, lanes[3], lanes[2], lanes[1]));
    }
    before2 = lanes[kRound - 2];
    before1 = lanes[kRound - 1];
    // Two frames at a time, y1 and y2, and the accs, trading places.
#pragma GCC unroll 2
    for (int pair = 0; pair < kRound * 2; pair += 4) {
      leftY2 = NextY(fb, round[pair], leftY1, leftY2, leftAcc1, leftAcc2);
      rightY2 = NextY(fb, round[pair + 1], rightY1, rightY2, rightAcc1, rightAcc2);
      leftY1 = NextY(fb, round[pair + 2], leftY2, leftY1, leftAcc2, leftAcc1);
      rightY1 = NextY(fb, round[pair + 3], rightY2, rightY1, rightAcc2, rightAcc1);
      round[pair] = static_cast<uint64_t>(leftY2);
      round[pair + 1] = static_cast<uint64_t>(rightY2);
      round[pair + 2] = static_cast<uint64_t>(leftY1);
      round[pair + 3] = static_cast<uint64_t>(rightY1);
    }
  }
  Word y1[2] = {leftY1, rightY1};
  Word y2[2] = {leftY2, rightY2};
  uint64_t acc1[2] = {leftAcc1, rightAcc1};
  uint64_t acc2[2] = {leftAcc2, rightAcc2};
  channels.ReadRest(n, frames);
  for (; n < frames; ++n) {  // fewer than a round left
    for (int ch = 0; ch < 2; ++ch) {
      const History& h = state.h[ch];
      const uint64_t sum = ScalarFeedForward(words, channels.At(h, ch, n),
                                             channels.At(h, ch, n - 1), channels.At(h, ch, n - 2));
      const Word y = NextY(fb, sum, y1[ch], y2[ch], acc1[ch], acc2[ch]);
      std::swap(acc1[ch], acc2[ch]);
      sums[2 * n + ch] = static_cast<uint64_t>(y);
      y2[ch] = y1[ch];
      y1[ch] = y;
    }
  }
  Carry carry[2] = {state.carry[0], state.carry[1]};
  for (int ch = 0; ch < 2; ++ch) {
    const History& h = state.h[ch];
    if (!CountZeros(carry[ch].zerosLeft, state.zerosToSilence, frames,
                    [&](int32_t i) { return channels.At(h, ch, i); })) {
      return false;
    }
  }
  // The inputs' histories are read before the outputs are written over them.
  History after[2];
  for (int ch = 0; ch < 2; ++ch) {
    after[ch] = {channels.At(state.h[ch], ch, frames - 1),
                 channels.At(state.h[ch], ch, frames - 2), y1[ch], y2[ch]};
  }
  if (!channels.Write(sums, frames)) return false;
  for (int ch = 0; ch < 2; ++ch) {
    carry[ch].e1 = static_cast<Word>(acc1[ch]) & kFractionMask;
    carry[ch].e2 = static_cast<Word>(acc2[ch]) & kFractionMask;
    state.h[ch] = after[ch];
    state.carry[ch] = carry[ch];
  }
  return true;
}

}  // namespace

// The sign pattern is chosen once per pass.
template <ErrorShaping shaping, int kChannels, class Samples>
bool RunFiveTermPass(const FiveTermWords& words, PassState<kChannels>& state, Samples samples,
                     int32_t frames) {
  switch (SignPattern(words)) {
    case 0: return SignedPass<0, shaping>(words, state, samples, frames);
    case 1: return SignedPass<1, shaping>(words, state, samples, frames);
    case 2: return SignedPass<2, shaping>(words, state, samples, frames);
    case 3: return SignedPass<3, shaping>(words, state, samples, frames);
    case 4: return SignedPass<4, shaping>(words, state, samples, frames);
    case 5: return SignedPass<5, shaping>(words, state, samples, frames);
    case 6: return SignedPass<6, shaping>(words, state, samples, frames);
    default: return SignedPass<7, shaping>(words, state, samples, frames);
  }
}

template <Kernel k, ErrorShaping shaping, class Format, int kChannels>
bool RunVectorPass(const Coefficients& c, BiquadState& s, typename Format::Sample* samples,
                   int32_t frames) {
  PassState<kChannels> pass(s);
  bool fitted;
  if constexpr (kChannels == 1) {
    fitted = RunFiveTermPass<shaping>(FiveTermWordsOf<k>(c), pass,
                                      InPlace<Format>{samples}, frames);
  } else {
    fitted = RunFiveTermPass<shaping>(FiveTermWordsOf<k>(c), pass,
                                      Interleaved<Format>{samples}, frames);
  }
  if (!fitted) return false;
  pass.StoreInto(s);
  return true;
}

// Out of line, so no conversion is moved across the MXCSR switch around it.
template <ErrorShaping shaping, int kChannels, class Channels>
[[gnu::noinline]] bool RunFloatChannelsPass(const FiveTermWords& words,
                                            PassState<kChannels>& state, Channels channels,
                                            int32_t frames) {
  return RunFiveTermPass<shaping>(words, state, channels, frames);
}

template <Kernel k, ErrorShaping shaping, int kChannels>
void RunFloatPass(const Coefficients& c, BiquadState& s, const float* const* inputs,
                  float* const* outputs, int32_t frames) {
  PassState<kChannels> pass(s);
  alignas(16) int32_t xs[kBlockFrames * kChannels];
  // Rounding to nearest without DAZ for the pass, whatever the caller's:
  // CVTPS2DQ then settles the halves itself (the rounding mode's bits and
  // FTZ/DAZ cleared, the exception masks kept). Once a pass, so its cost is
  // spread over the block.
  bool fitted;
  {
    const DefaultMxcsr scope;
    if constexpr (kChannels == 1) {
      fitted = RunFloatChannelsPass<shaping>(FiveTermWordsOf<k>(c), pass,
                                             FloatChannel{inputs[0], outputs[0], xs}, frames);
    } else {
      fitted = RunFloatChannelsPass<shaping>(
          FiveTermWordsOf<k>(c), pass,
          FloatChannels{{inputs[0], inputs[1]}, {outputs[0], outputs[1]}, xs}, frames);
    }
  }
  if (fitted) {
    pass.StoreInto(s);
    return;
  }
  // Some y left 32 bits, or a channel fell silent: the saturating pass over
  // the inputs kept in xs, interleaved, whose floats replace any written.
  alignas(16) int32_t block[kBlockFrames * kChannels];
  for (int32_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < kChannels; ++ch) block[i * kChannels + ch] = xs[ch * kBlockFrames + i];
  }
  RunPass<k, shaping, Headroom24, kChannels, true>(c, s, block, block, frames);
  for (int32_t i = 0; i < frames; ++i) {
    for (int ch = 0; ch < kChannels; ++ch) {
      outputs[ch][i] = FloatFromPcm24(block[i * kChannels + ch]);
    }
  }
}

// Every recursive kernel and error shaping, both formats, mono and stereo,
// and floats.
#define SONQUET_VECTOR_PASS_OF(kernel, shaping, Format, channels)                         \
  template bool RunVectorPass<Kernel::kernel, ErrorShaping::shaping, Format, channels>(   \
      const Coefficients&, BiquadState&, Format::Sample*, int32_t);
#define SONQUET_FLOAT_PASS_OF(kernel, shaping, channels)                                   \
  template void RunFloatPass<Kernel::kernel, ErrorShaping::shaping, channels>(             \
      const Coefficients&, BiquadState&, const float* const*, float* const*, int32_t);
#define SONQUET_VECTOR_PASS_SHAPED(kernel, shaping)  \
  SONQUET_VECTOR_PASS_OF(kernel, shaping, Pcm16, 1)  \
  SONQUET_VECTOR_PASS_OF(kernel, shaping, Pcm16, 2)  \
  SONQUET_VECTOR_PASS_OF(kernel, shaping, Pcm24, 1)  \
  SONQUET_VECTOR_PASS_OF(kernel, shaping, Pcm24, 2)  \
  SONQUET_VECTOR_PASS_OF(kernel, shaping, Headroom24, 1)  \
  SONQUET_VECTOR_PASS_OF(kernel, shaping, Headroom24, 2)  \
  SONQUET_FLOAT_PASS_OF(kernel, shaping, 1)          \
  SONQUET_FLOAT_PASS_OF(kernel, shaping, 2)
#define SONQUET_VECTOR_PASS(kernel)                   \
  SONQUET_VECTOR_PASS_SHAPED(kernel, kFirstOrder)     \
  SONQUET_VECTOR_PASS_SHAPED(kernel, kSecondOrder)    \
  SONQUET_VECTOR_PASS_SHAPED(kernel, kDcAndNyquist)
SONQUET_VECTOR_PASS(kFiveTerm)
SONQUET_VECTOR_PASS(kSymmetric)
SONQUET_VECTOR_PASS(kBandpass)
SONQUET_VECTOR_PASS(kPeaking)
#undef SONQUET_VECTOR_PASS
#undef SONQUET_VECTOR_PASS_SHAPED
#undef SONQUET_VECTOR_PASS_OF
#undef SONQUET_FLOAT_PASS_OF

}  // namespace sonquet::dsp::detail
