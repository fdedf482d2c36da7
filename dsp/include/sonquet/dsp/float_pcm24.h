#pragma once

// Four float samples (full scale 1.0) to the engine's 24-bit samples and back,
// by the rule of Pcm24FromRealWithHeadroom and FloatFromPcm24: shared by the
// adapters' block conversions and the x86-64 vector pass, which reads and
// writes a plug-in's float channel itself.

#if defined(__SSE2__)
#include <emmintrin.h>

#include "sonquet/dsp/fixed_point.h"

namespace sonquet::dsp {

// x 2^23, exact; NaN cleared before MINPS and MAXPS (which would pick an
// operand), then held within the headroom, +-kHeadroomLimit.
inline __m128 ScaledWithinHeadroom(__m128 samples) {
  constexpr auto kLimit = static_cast<float>(kHeadroomLimit);
  const __m128 scaled = _mm_mul_ps(samples, _mm_set1_ps(8388608.0f));
  const __m128 held = _mm_and_ps(scaled, _mm_cmpord_ps(scaled, scaled));  // NaN to 0
  return _mm_max_ps(_mm_min_ps(held, _mm_set1_ps(kLimit)), _mm_set1_ps(-kLimit));
}

// Pcm24FromRealWithHeadroom on four floats, step for step: the scaling is exact, NaN is
// cleared before MINPS and MAXPS (which would pick an operand), CVTTPS2DQ
// truncates, and the fraction, exact, settles the halves on integers; so the
// integers ignore the rounding mode, and FTZ and DAZ change only inputs and
// fractions far below half a unit.
inline __m128i Pcm24FromFourFloats(__m128 samples) {
  const __m128 held = ScaledWithinHeadroom(samples);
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

// The same in four steps fewer, where MXCSR rounds to nearest without DAZ:
// the scaling is exact then and CVTPS2DQ rounds the halves to even.
inline __m128i Pcm24FromFourFloatsRoundingToNearest(__m128 samples) {
  return _mm_cvtps_epi32(ScaledWithinHeadroom(samples));
}

// FloatFromPcm24 on four samples: the scaling is exact, and so is the
// conversion within 24 bits; beyond them CVTDQ2PS rounds by MXCSR, which
// gives FloatFromPcm24 only when it rounds to nearest (FitFloatsExactly
// tells when that matters).
inline __m128 FourFloatsFromPcm24(__m128i samples) {
  return _mm_mul_ps(_mm_cvtepi32_ps(samples), _mm_set1_ps(1.0f / 8388608.0f));
}

// Whether all four samples lie within 24 bits, where a float holds them
// exactly.
inline bool FitFloatsExactly(__m128i samples) {
  const __m128i above = _mm_cmpgt_epi32(samples, _mm_set1_epi32(1 << 24));
  const __m128i below = _mm_cmplt_epi32(samples, _mm_set1_epi32(-(1 << 24)));
  return _mm_movemask_epi8(_mm_or_si128(above, below)) == 0;
}

// MXCSR rounding to nearest without flush-to-zero and denormals-are-zero for
// a scope, the exception masks kept, and the caller's back after it, flags
// included. Work done in the scope must be in functions of other
// translation units, or out of line, which the compiler cannot move across
// the switch.
class DefaultMxcsr {
 public:
  DefaultMxcsr() : callers_(_mm_getcsr()) { _mm_setcsr(callers_ & ~kRoundingFtzDaz); }
  ~DefaultMxcsr() { _mm_setcsr(callers_); }
  DefaultMxcsr(const DefaultMxcsr&) = delete;
  DefaultMxcsr& operator=(const DefaultMxcsr&) = delete;

 private:
  static constexpr unsigned int kRoundingFtzDaz = 0xE040;  // RC (0: to nearest), FTZ, DAZ
  unsigned int callers_;
};

}  // namespace sonquet::dsp
#endif
