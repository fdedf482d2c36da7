#pragma once
#include <bit>
#include <cstdint>

// Exact helpers on the IEEE-754 binary64 encoding.

namespace sonquet::math::internal {

inline constexpr uint64_t kSignMask = 0x8000000000000000u;
inline constexpr uint64_t kExponentMask = 0x7FF0000000000000u;
inline constexpr uint64_t kFractionMask = 0x000FFFFFFFFFFFFFu;
inline constexpr int kFractionBits = 52;
inline constexpr int kExponentBias = 1023;

inline uint64_t BitsOf(double x) { return std::bit_cast<uint64_t>(x); }
inline double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

inline bool SignBit(double x) { return (BitsOf(x) & kSignMask) != 0; }
inline double Abs(double x) { return FromBits(BitsOf(x) & ~kSignMask); }
inline bool IsFinite(double x) { return (BitsOf(x) & kExponentMask) != kExponentMask; }
inline bool IsNaN(double x) { return x != x; }

inline double Infinity() { return FromBits(kExponentMask); }
inline double QuietNaN() { return FromBits(0x7FF8000000000000u); }

// 2^n for n in [-1022, 1023].
inline double PowerOfTwo(int n) {
  return FromBits(static_cast<uint64_t>(n + kExponentBias) << kFractionBits);
}

// x * 2^n for |n| <= 2000, rounded once: the first step is exact as long
// as |x| is within a few hundred binades of 1.
inline double ScaleByPowerOfTwo(double x, int n) {
  constexpr int kStep = 1000;
  if (n > kStep) {
    x *= PowerOfTwo(kStep);
    n -= kStep;
  } else if (n < -kStep) {
    x *= PowerOfTwo(-kStep);
    n += kStep;
  }
  return x * PowerOfTwo(n);
}

// Nearest integer (ties to even) for |x| < 2^51.
inline double RoundToInteger(double x) {
  constexpr double kShifter = 0x1.8p52;
  return (x + kShifter) - kShifter;
}

}  // namespace sonquet::math::internal
