#pragma once
#include <cstdint>

// Floating-point samples (full scale 1.0) to the engine's 16-bit and back.
// A float that came from a 16-bit sample (its value / 32768) converts back to
// exactly that sample, so a 16-bit file run through a float host filters as
// the player filters it.
//
// Inline, so the plug-ins' loops vectorise it. The integers do not depend on
// the caller's floating-point state (rounding mode, flush-to-zero,
// denormals-are-zero), which hosts and other plug-ins leave as they like:
// the scaling by 2^15 and the fraction are exact, the conversion truncates,
// and the halves are settled on integers.

namespace sonquet::adapters {

// `held`, not NaN and within int32_t's range, to the nearest whole number,
// halves to even, in any rounding mode: the truncation and the fraction are
// exact, and the halves are settled on integers.
template <class Real>
constexpr int32_t NearestWhole(Real held) {
  const auto whole = static_cast<int32_t>(held);
  const Real fraction = held - static_cast<Real>(whole);
  const int32_t odd = whole & 1;
  const int32_t up = static_cast<int32_t>(fraction > Real{0.5}) |
                     (static_cast<int32_t>(fraction == Real{0.5}) & odd);
  const int32_t down = static_cast<int32_t>(fraction < Real{-0.5}) |
                       (static_cast<int32_t>(fraction == Real{-0.5}) & odd);
  return whole + up - down;
}

// `scaled` held within [lowest, highest], then to the nearest whole number;
// NaN, which has no level, gives silence. Held before the conversion, which
// is defined only in range.
template <class Real>
constexpr int32_t NearestWholeWithin(Real scaled, Real lowest, Real highest) {
  Real held = scaled > highest ? highest : scaled;
  held = held < lowest ? lowest : held;
  held = held == held ? held : Real{0};  // NaN
  return NearestWhole(held);
}

// x x 2^(kBits - 1), rounded to nearest (halves to even), clamped to the
// kBits-bit range; NaN gives silence. Float plug-in buffers and a file's
// double samples meet the same rule.
template <int kBits, class Real>
constexpr int32_t PcmFromReal(Real sample) {
  constexpr Real kFullScale = static_cast<Real>(int32_t{1} << (kBits - 1));
  return NearestWholeWithin(sample * kFullScale, -kFullScale, kFullScale - Real{1});
}

template <class Real>
constexpr int16_t Pcm16FromReal(Real sample) {
  return static_cast<int16_t>(PcmFromReal<16>(sample));
}

inline int16_t Pcm16FromFloat(double sample) { return Pcm16FromReal(sample); }

// sample / 32768, exact.
constexpr float FloatFromPcm16(int16_t sample) { return static_cast<float>(sample) / 32768.0f; }

}  // namespace sonquet::adapters
