#include "sonquet/adapters/pcm24.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sonquet/adapters/pcm16.h"

namespace sonquet::adapters {

int32_t Pcm24FromFloat(double sample) { return PcmFromReal<24>(sample); }

namespace {

#if defined(__SSE2__)
// PcmFromReal<24> on four floats, step for step: the scaling is exact, NaN is
// cleared before MINPS and MAXPS (which would pick an operand), CVTTPS2DQ
// truncates, and the fraction, exact, settles the halves on integers; so the
// integers ignore the rounding mode, and FTZ and DAZ change only inputs and
// fractions far below half a unit.
inline __m128i Pcm24From(__m128 samples) {
  const __m128 scaled = _mm_mul_ps(samples, _mm_set1_ps(8388608.0f));
  __m128 held = _mm_and_ps(scaled, _mm_cmpord_ps(scaled, scaled));  // NaN to 0
  held = _mm_min_ps(held, _mm_set1_ps(8388607.0f));
  held = _mm_max_ps(held, _mm_set1_ps(-8388608.0f));
  const __m128i whole = _mm_cvttps_epi32(held);
  const __m128 fraction = _mm_sub_ps(held, _mm_cvtepi32_ps(whole));
  const __m128 odd = _mm_castsi128_ps(_mm_srai_epi32(_mm_slli_epi32(whole, 31), 31));
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 minusHalf = _mm_set1_ps(-0.5f);
  const __m128 up = _mm_or_ps(_mm_cmpgt_ps(fraction, half),
                              _mm_and_ps(_mm_cmpeq_ps(fraction, half), odd));
  const __m128 down = _mm_or_ps(_mm_cmplt_ps(fraction, minusHalf),
                                _mm_and_ps(_mm_cmpeq_ps(fraction, minusHalf), odd));
  // The masks are -1 where true.
  return _mm_add_epi32(_mm_sub_epi32(whole, _mm_castps_si128(up)), _mm_castps_si128(down));
}

// FloatFromPcm24 on four samples: the conversion and the scaling are exact.
inline __m128 FloatFrom(__m128i samples) {
  return _mm_mul_ps(_mm_cvtepi32_ps(samples), _mm_set1_ps(1.0f / 8388608.0f));
}
#endif

}  // namespace

void Pcm24FromFloats(const float* const* channels, int32_t channelCount, int32_t* frames,
                     int32_t frameCount) {
  int32_t f = 0;
  if (channelCount == 1) {
    const float* in = channels[0];
#if defined(__SSE2__)
    for (; f + 4 <= frameCount; f += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(frames + f), Pcm24From(_mm_loadu_ps(in + f)));
    }
#endif
    for (; f < frameCount; ++f) frames[f] = PcmFromReal<24>(in[f]);
    return;
  }
  const float* left = channels[0];
  const float* right = channels[1];
#if defined(__SSE2__)
  for (; f + 4 <= frameCount; f += 4) {
    const __m128i l = Pcm24From(_mm_loadu_ps(left + f));
    const __m128i r = Pcm24From(_mm_loadu_ps(right + f));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frames + 2 * f), _mm_unpacklo_epi32(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frames + 2 * f + 4), _mm_unpackhi_epi32(l, r));
  }
#endif
  for (; f < frameCount; ++f) {
    frames[2 * f] = PcmFromReal<24>(left[f]);
    frames[2 * f + 1] = PcmFromReal<24>(right[f]);
  }
}

void FloatsFromPcm24(const int32_t* frames, int32_t channelCount, float* const* channels,
                     int32_t frameCount) {
  int32_t f = 0;
  if (channelCount == 1) {
    float* out = channels[0];
#if defined(__SSE2__)
    for (; f + 4 <= frameCount; f += 4) {
      _mm_storeu_ps(out + f,
                    FloatFrom(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + f))));
    }
#endif
    for (; f < frameCount; ++f) out[f] = FloatFromPcm24(frames[f]);
    return;
  }
  float* left = channels[0];
  float* right = channels[1];
#if defined(__SSE2__)
  for (; f + 4 <= frameCount; f += 4) {
    const __m128 first = FloatFrom(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + 2 * f)));
    const __m128 second =
        FloatFrom(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + 2 * f + 4)));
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
