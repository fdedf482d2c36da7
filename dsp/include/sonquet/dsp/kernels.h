#pragma once
#include <cstdint>

#include "sonquet/dsp/block_loop.h"

// The sums of the biquad kernels. acc is a signed 64-bit sum formed modulo
// 2^64 (computed unsigned); y is bits 24..55 of it. The a1 term comes last: it
// is the only one on the sample-to-sample dependency chain.

namespace sonquet::dsp {

// acc = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
struct FiveTermKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, int64_t x,
                                       const ChannelHistory& h) {
    return WrappingProduct(c.b0, x) + WrappingProduct(c.b1, h.x1) +
           WrappingProduct(c.b2, h.x2) - WrappingProduct(c.a2, h.y2) -
           WrappingProduct(c.a1, h.y1);
  }
};

}  // namespace sonquet::dsp
