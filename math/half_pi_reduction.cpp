#include "half_pi_reduction.h"

#include <array>
#include <cstdint>

#include "bits.h"

namespace sonquet::math::internal {
namespace {

// The first 1280 bits of 2/pi, most significant first. x = m * 2^e needs the
// bits from 2^-(e-1) on (earlier ones only add multiples of 4 quadrants) and
// about 256 more; e <= 971 for doubles.
constexpr std::array<uint32_t, 40> kTwoOverPiBits{
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041,
    0xFE5163AB, 0xDEBBC561, 0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C,
    0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484, 0xE99C7026, 0xB45F7E41,
    0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D,
    0x7527BAC7, 0xEBE5F17B, 0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08,
    0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
};

constexpr DoubleDouble kHalfPi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

constexpr int kWindowWords = 8;  // 256 bits of 2/pi per reduction

uint32_t TwoOverPiWord(int index) {
  if (index < 0 || index >= static_cast<int>(kTwoOverPiBits.size())) return 0;
  return kTwoOverPiBits[index];
}

// Bits first..first+31 of 2/pi, bit i weighing 2^-i; bits i <= 0 are zero.
uint32_t TwoOverPiBits(int first) {
  const int offset = first - 1;
  const int word = offset >= 0 ? offset / 32 : -((31 - offset) / 32);
  const int shift = offset - 32 * word;  // 0..31
  const uint64_t pair = (uint64_t{TwoOverPiWord(word)} << 32) | TwoOverPiWord(word + 1);
  return static_cast<uint32_t>(pair >> (32 - shift));
}

}  // namespace

HalfPiReduction ReduceByHalfPi(double x) {
  const uint64_t bits = BitsOf(x);
  const uint64_t mantissa = (bits & kFractionMask) | (uint64_t{1} << kFractionBits);
  const int exponent =
      static_cast<int>(bits >> kFractionBits) - kExponentBias - kFractionBits;

  // Window of 2/pi, least significant word first, scaled so that
  // x * window = product * 2^-254 (mod 4).
  std::array<uint32_t, kWindowWords> window{};
  const int firstBit = exponent - 1;
  for (int i = 0; i < kWindowWords; ++i) {
    window[kWindowWords - 1 - i] = TwoOverPiBits(firstBit + 32 * i);
  }

  // product = mantissa * window mod 2^256.
  const std::array<uint32_t, 2> factor{static_cast<uint32_t>(mantissa),
                                       static_cast<uint32_t>(mantissa >> 32)};
  std::array<uint32_t, kWindowWords> product{};
  for (int i = 0; i < 2; ++i) {
    uint64_t carry = 0;
    for (int j = 0; i + j < kWindowWords; ++j) {
      const uint64_t term =
          uint64_t{window[j]} * factor[i] + product[i + j] + carry;  // < 2^64
      product[i + j] = static_cast<uint32_t>(term);
      carry = term >> 32;
    }
  }

  // Top two bits: quadrant. The other 254 bits: fraction of a quadrant, made
  // to lie in [-1/2, 1/2) by moving halves and above to the next quadrant.
  int quadrant = static_cast<int>(product[kWindowWords - 1] >> 30);
  product[kWindowWords - 1] &= 0x3FFFFFFFu;
  const bool negative = (product[kWindowWords - 1] & 0x20000000u) != 0;
  if (negative) {
    quadrant += 1;
    uint64_t carry = 1;  // two's complement: 2^254 - fraction
    for (uint32_t& word : product) {
      const uint64_t sum = uint64_t{~word} + carry;
      word = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    product[kWindowWords - 1] &= 0x3FFFFFFFu;
  }

  DoubleDouble fraction{0.0, 0.0};
  for (int i = kWindowWords - 1; i >= 0; --i) {
    const double word = product[i];
    fraction = Add(fraction, ScaleByPowerOfTwo(word, 32 * i - 254));  // exact terms
  }
  if (negative) fraction = Negate(fraction);
  return {Multiply(fraction, kHalfPi), quadrant & 3};
}

}  // namespace sonquet::math::internal
