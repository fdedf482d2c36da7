/*
 * Moves samples between a plug-in's float channels and the engine's interleaved 24-bit frames, in
 * both directions. With SSE2 each loop takes groups of four frames, and a scalar loop converts
 * whatever is left. The scalar step in each direction is the single-sample rule
 * (Pcm24FromRealWithHeadroom in, FloatFromPcm24 out), so both paths give the same integers.
 */
#include "sonquet/adapters/pcm24.h"

#include "sonquet/adapters/pcm16.h"
#include "sonquet/dsp/float_pcm24.h"

namespace sonquet::adapters {

// PcmFromReal<24> clamps to -2^23..2^23 - 1, so 1.5 gives 8388607; the float channels below use
// the headroom conversion instead.
int32_t Pcm24FromFloat(double sample) { return PcmFromReal<24>(sample); }

void Pcm24FromFloats(const float* const* channels, int32_t channelCount, int32_t* frames,
                     int32_t frameCount) {
  int32_t f = 0;
  if (channelCount == 1) {
    const float* in = channels[0];
#if defined(__SSE2__)
    // Takes whole groups of four only. For 10 frames, the vector loop converts 8 and the scalar
    // loop converts the last 2.
    for (; f + 4 <= frameCount; f += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(frames + f),
                       dsp::Pcm24FromFourFloats(_mm_loadu_ps(in + f)));
    }
#endif
    for (; f < frameCount; ++f) frames[f] = Pcm24FromRealWithHeadroom(in[f]);
    return;
  }
  const float* left = channels[0];
  const float* right = channels[1];
#if defined(__SSE2__)
  for (; f + 4 <= frameCount; f += 4) {
    const __m128i l = dsp::Pcm24FromFourFloats(_mm_loadu_ps(left + f));
    const __m128i r = dsp::Pcm24FromFourFloats(_mm_loadu_ps(right + f));
    // unpacklo gives l0 r0 l1 r1 and unpackhi gives l2 r2 l3 r3, so frame f lands at frames[2f]
    // and frames[2f+1].
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frames + 2 * f), _mm_unpacklo_epi32(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frames + 2 * f + 4), _mm_unpackhi_epi32(l, r));
  }
#endif
  for (; f < frameCount; ++f) {
    frames[2 * f] = Pcm24FromRealWithHeadroom(left[f]);
    frames[2 * f + 1] = Pcm24FromRealWithHeadroom(right[f]);
  }
}

void FloatsFromPcm24(const int32_t* frames, int32_t channelCount, float* const* channels,
                     int32_t frameCount) {
  int32_t f = 0;
  if (channelCount == 1) {
    float* out = channels[0];
#if defined(__SSE2__)
    for (; f + 4 <= frameCount; f += 4) {
      const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + f));
      // The break leaves f at the start of this group, so the scalar loop converts this group and
      // every one after it.
      if (!dsp::FitFloatsExactly(samples)) break;  // the rest one at a time
      _mm_storeu_ps(out + f, dsp::FourFloatsFromPcm24(samples));
    }
#endif
    for (; f < frameCount; ++f) out[f] = FloatFromPcm24(frames[f]);
    return;
  }
  float* left = channels[0];
  float* right = channels[1];
#if defined(__SSE2__)
  for (; f + 4 <= frameCount; f += 4) {
    const __m128i firstSamples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + 2 * f));
    const __m128i secondSamples =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + 2 * f + 4));
    // Beyond 24 bits the conversion would follow the caller's rounding mode.
    if (!dsp::FitFloatsExactly(firstSamples) || !dsp::FitFloatsExactly(secondSamples)) break;
    const __m128 first = dsp::FourFloatsFromPcm24(firstSamples);
    const __m128 second = dsp::FourFloatsFromPcm24(secondSamples);
    // first holds L0 R0 L1 R1 and second holds L2 R2 L3 R3. Taking elements 0 and 2 of each gives
    // the lefts; elements 1 and 3 give the rights.
    _mm_storeu_ps(left + f, _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(right + f, _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
  }
#endif
  for (; f < frameCount; ++f) {
    left[f] = FloatFromPcm24(frames[2 * f]);
    right[f] = FloatFromPcm24(frames[2 * f + 1]);
  }
}

}  // namespace sonquet::adapters
