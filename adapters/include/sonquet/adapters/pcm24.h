#pragma once
#include <cstdint>

#include "sonquet/adapters/pcm16.h"
#include "sonquet/dsp/fixed_point.h"

// Floating-point samples (full scale 1.0) to the engine's 24-bit samples and
// back. 16-, 24- and 32-bit PCM read as doubles (s / 2^(bits-1), exact)
// convert through the same rule, so one function serves every wide input.

namespace sonquet::adapters {

inline constexpr int32_t kPcm24Max = (1 << 23) - 1;
inline constexpr int32_t kPcm24Min = -(1 << 23);

// x x 2^23, rounded to nearest (halves to even), clamped to
// -2^23..2^23 - 1; NaN, which has no level, gives silence. A 24-bit sample
// comes back as itself, a 16-bit one as s x 256, a 32-bit one as s / 256
// rounded.
int32_t Pcm24FromFloat(double sample);

// A float chain's sample, which may lie above full scale, to the engine's
// 24-bit scale: x x 2^23, rounded to nearest (halves to even), held within
// +-kHeadroomLimit (+24 dBFS); NaN gives silence. Within full scale, what
// Pcm24FromFloat gives.
template <class Real>
constexpr int32_t Pcm24FromRealWithHeadroom(Real sample) {
  constexpr auto kLimit = static_cast<Real>(dsp::kHeadroomLimit);
  return NearestWholeWithin(sample * Real{8388608.0}, -kLimit, kLimit);
}

using dsp::FloatFromPcm24;

// A plug-in's float channels (one or two) to frames of interleaved 24-bit
// samples and back, each sample as Pcm24FromRealWithHeadroom and
// FloatFromPcm24 give it, whatever the floating-point state. SSE2 where the
// target has it.
void Pcm24FromFloats(const float* const* channels, int32_t channelCount, int32_t* frames,
                     int32_t frameCount);
void FloatsFromPcm24(const int32_t* frames, int32_t channelCount, float* const* channels,
                     int32_t frameCount);

}  // namespace sonquet::adapters
