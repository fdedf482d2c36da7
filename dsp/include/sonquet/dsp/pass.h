#pragma once
#include <cstdint>
#include <type_traits>

#include "sonquet/dsp/kernel_words.h"

// What every fast pass shares, the scalar one (block_loop.h) and the vector
// one (vector_pass.h): a pass filters at most kBlockFrames frames with
// y = acc >> 24, and is accepted only when every y fitted 32 bits; otherwise
// it is redone with y saturating.

namespace sonquet::dsp {

inline constexpr int32_t kBlockFrames = 576;  // most frames per pass

namespace detail {

// Whether every y of a fast pass fitted 32 bits, recorded off the
// sample-to-sample dependency chain. On 64-bit targets y is exact and fits
// exactly when y - 2^31 lies in [-2^32, 0), that is when its high word is all
// ones: AND-ing these over a pass keeps that word all ones exactly when every
// y fitted (one LEA and one AND, no constant register). On 32-bit targets y
// is only the low word, so the test is on acc: y = bits 24..55 fits exactly
// when acc + 2^55 < 2^56, and the bias only touches the high word of acc:
// OR-ing those high words keeps their top byte clear exactly when all fitted.
struct OverflowRecord {
  static constexpr bool kWide = sizeof(Word) == sizeof(int64_t);
  using Bits = std::conditional_t<kWide, uint64_t, uint32_t>;
  Bits bits = kWide ? ~Bits{0} : Bits{0};

  void Record(uint64_t acc, Word y) {
    if constexpr (kWide) {
      bits &= static_cast<uint64_t>(y) - (uint64_t{1} << 31);
    } else {
      bits |= static_cast<uint32_t>((acc + (uint64_t{1} << 55)) >> 32);
    }
  }
  bool AllFitted() const {
    if constexpr (kWide) {
      return (bits >> 32) == 0xFFFFFFFFu;
    } else {
      return (bits >> 24) == 0;
    }
  }
};

}  // namespace detail
}  // namespace sonquet::dsp
