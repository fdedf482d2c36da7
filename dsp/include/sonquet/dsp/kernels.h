#pragma once
#include <cstdint>

#include "sonquet/dsp/block_loop.h"
#include "sonquet/dsp/filter_type.h"

// The sums of the biquad kernels. acc is a signed 64-bit sum formed modulo
// 2^64 (computed unsigned); y is bits 24..55 of it. The a1 term comes last: it
// is the only one on the sample-to-sample dependency chain.
//
// Each kernel also names the five-term coefficients its sum equals
// (Equivalent), for the vectorised pass, which runs every recursive kernel
// as the five-term sum; kRecursive is false for the kernels with no y term,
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
  static constexpr FiveTermWords Equivalent(const KernelCoefficients& c) {
    return {c.b0, c.b1, c.b2, c.a1, c.a2};
  }
};

}  // namespace sonquet::dsp

namespace sonquet::dsp {

// The Variable Filters kernels compute only the products their design needs;
// each equals the five-term sum with the substitution named, modulo 2^64.
// Sums and differences of two histories never wrap at 32 bits (see
// WrappingProductOfSum).

// GlobalPreamp: acc = b0 x.
struct LevelKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, Word x,
                                       const ChannelHistory&) {
    return WrappingProduct(c.b0, x);
  }
  static constexpr bool kRecursive = false;
  static constexpr FiveTermWords Equivalent(const KernelCoefficients& c) {
    return {c.b0, 0, 0, 0, 0};
  }
};

// Lowpass, Highpass, Notch (b2 = b0): acc = b0 (x + x2) + b1 x1 - a2 y2 - a1 y1.
struct SymmetricKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, Word x,
                                       const ChannelHistory& h) {
    return WrappingProductOfSum(c.b0, x, h.x2) + WrappingProduct(c.b1, h.x1) -
           WrappingProduct(c.a2, h.y2) - WrappingProduct(c.a1, h.y1);
  }
  static constexpr bool kRecursive = true;
  static constexpr FiveTermWords Equivalent(const KernelCoefficients& c) {
    return {c.b0, c.b1, c.b0, c.a1, c.a2};
  }
};

// Bandpass (b1 = 0, b2 = -b0): acc = b0 (x - x2) - a2 y2 - a1 y1.
struct BandpassKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, Word x,
                                       const ChannelHistory& h) {
    return WrappingProductOfDifference(c.b0, x, h.x2) - WrappingProduct(c.a2, h.y2) -
           WrappingProduct(c.a1, h.y1);
  }
  static constexpr bool kRecursive = true;
  // -b0 is 2^31 for b0 = INT32_MIN: a five-term word holds it.
  static constexpr FiveTermWords Equivalent(const KernelCoefficients& c) {
    return {c.b0, 0, -int64_t{c.b0}, c.a1, c.a2};
  }
};

// Peaking (b1 = a1): acc = b0 x + b2 x2 - a2 y2 + a1 (x1 - y1).
struct PeakingKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients& c, Word x,
                                       const ChannelHistory& h) {
    return WrappingProduct(c.b0, x) + WrappingProduct(c.b2, h.x2) - WrappingProduct(c.a2, h.y2) +
           WrappingProductOfDifference(c.a1, h.x1, h.y1);
  }
  static constexpr bool kRecursive = true;
  static constexpr FiveTermWords Equivalent(const KernelCoefficients& c) {
    return {c.b0, c.a1, c.b2, c.a1, c.a2};
  }
};

// A type with no design: y = 0, so the output is silence while the x
// histories still shift.
struct SilenceKernel {
  static constexpr uint64_t Accumulate(const KernelCoefficients&, Word,
                                       const ChannelHistory&) {
    return 0;
  }
  static constexpr bool kRecursive = false;
  static constexpr FiveTermWords Equivalent(const KernelCoefficients&) { return {}; }
};

// Calls `visit` with the kernel of a Variable Filters type, chosen once.
template <class Visitor>
decltype(auto) VisitVariableFilterKernel(int32_t type, Visitor&& visit) {
  switch (static_cast<FilterType>(type)) {
    case FilterType::GlobalPreamp:
      return visit(LevelKernel{});
    case FilterType::Lowpass:
    case FilterType::Highpass:
    case FilterType::Notch:
      return visit(SymmetricKernel{});
    case FilterType::Bandpass:
      return visit(BandpassKernel{});
    case FilterType::Lowshelf:
    case FilterType::Highshelf:
      return visit(FiveTermKernel{});
    case FilterType::Peaking:
      return visit(PeakingKernel{});
  }
  return visit(SilenceKernel{});
}

}  // namespace sonquet::dsp
