#pragma once
#include <cstdint>
#include <type_traits>

// The values the per-sample path computes with: coefficients and histories
// in machine words, and products formed modulo 2^64.

namespace sonquet::dsp {

// The register a coefficient or history lives in during a pass. Every value
// held fits 32 bits (Q24 words, samples x 256, y of an accepted pass); on
// 64-bit targets it is kept sign-extended so the multiplies need no
// per-sample widening, on 32-bit targets as is so each product is one 32x32
// to 64-bit multiply (SMULL on ARM) rather than a 64x64 one.
using Word = std::conditional_t<(sizeof(void*) >= 8), int64_t, int32_t>;

struct KernelCoefficients {
  Word a1, a2, b0, b1, b2;
};

// One channel's histories, sample x 256.
struct ChannelHistory {
  Word x1, x2, y1, y2;
};

// A kernel's sum written as the full five-term one,
// b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. Each word is a Q24 word or its
// negation, so it lies in [-2^31, 2^31].
struct FiveTermWords {
  int64_t b0, b1, b2, a1, a2;
};

// The full product of two 32-bit values held in Words, modulo 2^64.
constexpr uint64_t WrappingProduct(Word a, Word b) {
  if constexpr (sizeof(Word) == sizeof(int32_t)) {
    return static_cast<uint64_t>(int64_t{a} * int64_t{b});  // exact: |a b| <= 2^62
  } else {
    return static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
  }
}

// c (a + b) modulo 2^64 for 32-bit a and b. A 32-bit Word could wrap in the
// sum, so there it is two products.
constexpr uint64_t WrappingProductOfSum(Word c, Word a, Word b) {
  if constexpr (sizeof(Word) == sizeof(int32_t)) {
    return WrappingProduct(c, a) + WrappingProduct(c, b);
  } else {
    return WrappingProduct(c, a + b);
  }
}

constexpr uint64_t WrappingProductOfDifference(Word c, Word a, Word b) {
  if constexpr (sizeof(Word) == sizeof(int32_t)) {
    return WrappingProduct(c, a) - WrappingProduct(c, b);
  } else {
    return WrappingProduct(c, a - b);
  }
}

// The five-term words a kernel's sum equals, read off the sum itself: the
// sum is linear in x and the histories modulo 2^64, so each b word is the sum
// with that one input 1 and the others 0, and each a word the negated sum.
// The vector pass runs every kernel with a y term as these words, so a
// kernel's sum is written once.
// Always inlined, so the products by 0 and 1 fold away.
template <class Kernel>
[[gnu::always_inline]] constexpr FiveTermWords FiveTermWordsOf(const KernelCoefficients& c) {
  const auto sumWith = [&c](Word x, const ChannelHistory& h) {
    return static_cast<int64_t>(Kernel::Accumulate(c, x, h));
  };
  return {sumWith(1, {}), sumWith(0, {1, 0, 0, 0}), sumWith(0, {0, 1, 0, 0}),
          -sumWith(0, {0, 0, 1, 0}), -sumWith(0, {0, 0, 0, 1})};
}

}  // namespace sonquet::dsp
