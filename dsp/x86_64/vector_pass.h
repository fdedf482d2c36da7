#pragma once
#include <cstdint>

#include "sonquet/dsp/kernel.h"

// The x86-64 fast pass of the recursive kernels (vector_pass.cpp, which
// dsp/CMakeLists.txt builds for x86-64 targets only, setting kHasVectorPass).
// It must give exactly what RunPass<k, Format, kChannels, false> in kernel.h
// gives: the same samples, histories and saved fractions when every y fitted
// 32 bits, and a failure otherwise, leaving them all as they were so the pass
// is redone by RunPass. tests/dsp/block_loop_test.cpp holds it to a plain
// reference step for every kernel, every sign pattern of b0, b1 and b2, and
// passes that fail, and FiveTermWordsOf to every kernel's sum. How it is fast:
// docs/performance.md.

namespace sonquet::dsp::detail {

// A kernel's sum as the full five-term one, b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
// Each word is a Q24 word or its negation, in [-2^31, 2^31].
struct FiveTermWords {
  int64_t b0, b1, b2, a1, a2;
};

// Read off the sum, which is linear in x and the histories modulo 2^64: each b
// word is the sum with that one input 1 and the rest 0, each a word the
// negated sum. Always inlined, so the products by 0 and 1 fold away.
template <Kernel k>
[[gnu::always_inline]] constexpr FiveTermWords FiveTermWordsOf(const Coefficients& c) {
  const auto sumWith = [&c](Word x, const History& h) {
    return static_cast<int64_t>(Sum<k>(c, x, h));
  };
  return {sumWith(1, {}), sumWith(0, {1, 0, 0, 0}), sumWith(0, {0, 1, 0, 0}),
          -sumWith(0, {0, 0, 1, 0}), -sumWith(0, {0, 0, 0, 1})};
}

}  // namespace sonquet::dsp::detail
