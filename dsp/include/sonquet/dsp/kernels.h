#pragma once
#include <cstdint>

#include "sonquet/dsp/filter_type.h"
#include "sonquet/dsp/kernel_words.h"

// The sums of the biquad kernels. acc is a signed 64-bit sum formed modulo
// 2^64 (computed unsigned); y is bits 24..55 of it. The a1 term comes last: it
// is the only one on the sample-to-sample dependency chain. Each sum is linear
// in x and the histories, so the vector pass reads its five-term words off it
// (FiveTermWordsOf); kRecursive is false for the kernels with no y term,
// which stay on the scalar loop.

namespace sonquet::dsp {

// acc = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
struct FiveTermKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, Word x,
                                       const ChannelHistory& h) {
    return WrappingProduct(c.b0, x) + WrappingProduct(c.b1, h.x1) +
           WrappingProduct(c.b2, h.x2) - WrappingProduct(c.a2, h.y2) -
           WrappingProduct(c.a1, h.y1);
  }
  static constexpr bool kRecursive = true;
};

// The Variable Filters kernels compute only the products their design needs;
// each equals the five-term sum with the substitution named, modulo 2^64.
// Sums and differences of two histories never wrap at 32 bits (see
// WrappingProductOfSum).

// kGlobalPreamp: acc = b0 x.
struct LevelKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, Word x,
                                       const ChannelHistory&) {
    return WrappingProduct(c.b0, x);
  }
  static constexpr bool kRecursive = false;
};

// kLowpass, kHighpass, kNotch (b2 = b0): acc = b0 (x + x2) + b1 x1 - a2 y2 - a1 y1.
struct SymmetricKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, Word x,
                                       const ChannelHistory& h) {
    return WrappingProductOfSum(c.b0, x, h.x2) + WrappingProduct(c.b1, h.x1) -
           WrappingProduct(c.a2, h.y2) - WrappingProduct(c.a1, h.y1);
  }
  static constexpr bool kRecursive = true;
};

// kBandpass (b1 = 0, b2 = -b0): acc = b0 (x - x2) - a2 y2 - a1 y1.
struct BandpassKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, Word x,
                                       const ChannelHistory& h) {
    return WrappingProductOfDifference(c.b0, x, h.x2) - WrappingProduct(c.a2, h.y2) -
           WrappingProduct(c.a1, h.y1);
  }
  static constexpr bool kRecursive = true;
};

// kPeaking (b1 = a1): acc = b0 x + b2 x2 - a2 y2 + a1 (x1 - y1).
struct PeakingKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, Word x,
                                       const ChannelHistory& h) {
    return WrappingProduct(c.b0, x) + WrappingProduct(c.b2, h.x2) - WrappingProduct(c.a2, h.y2) +
           WrappingProductOfDifference(c.a1, h.x1, h.y1);
  }
  static constexpr bool kRecursive = true;
};

// A type with no design: y = 0, so the output is silence while the x
// histories still shift.
struct SilenceKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients&, Word,
                                       const ChannelHistory&) {
    return 0;
  }
  static constexpr bool kRecursive = false;
};

// Calls `visit` with the kernel of a Variable Filters type, chosen once.
template <class Visitor>
decltype(auto) VisitVariableFilterKernel(int32_t type, Visitor&& visit) {
  switch (static_cast<FilterType>(type)) {
    case FilterType::kGlobalPreamp:
      return visit(LevelKernel{});
    case FilterType::kLowpass:
    case FilterType::kHighpass:
    case FilterType::kNotch:
      return visit(SymmetricKernel{});
    case FilterType::kBandpass:
      return visit(BandpassKernel{});
    case FilterType::kLowshelf:
    case FilterType::kHighshelf:
      return visit(FiveTermKernel{});
    case FilterType::kPeaking:
      return visit(PeakingKernel{});
  }
  return visit(SilenceKernel{});
}

}  // namespace sonquet::dsp
