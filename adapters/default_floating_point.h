#pragma once
#include <cfenv>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace sonquet::adapters {

// Puts the thread in the default floating-point state for a scope (rounding
// to nearest; on x86 also without flush-to-zero and denormals-are-zero) and
// restores the caller's after it, status flags included. The designs and
// the control conversions are double arithmetic that must round as the
// library was built to round on whatever thread a host calls from: other
// plug-ins may leave it rounding upward or flushing to zero. MXCSR is saved
// and set on its own, as not every C library's environment calls cover it
// (MinGW's default environment leaves it). Work done in the scope must be in
// functions of other translation units, which the compiler cannot move
// across the switch.
class DefaultFloatingPoint {
 public:
  DefaultFloatingPoint() {
    std::fegetenv(&saved_);
    std::fesetround(FE_TONEAREST);
#if defined(__SSE__)
    savedCsr_ = _mm_getcsr();
    _mm_setcsr(savedCsr_ & ~(kFlushToZero | kDenormalsAreZero | kRoundingBits));
#endif
  }
  ~DefaultFloatingPoint() {
    std::fesetenv(&saved_);
#if defined(__SSE__)
    _mm_setcsr(savedCsr_);
#endif
  }
  DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
  DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

 private:
  std::fenv_t saved_;
#if defined(__SSE__)
  static constexpr unsigned int kFlushToZero = 0x8000;
  static constexpr unsigned int kDenormalsAreZero = 0x0040;
  static constexpr unsigned int kRoundingBits = 0x6000;  // 0: to nearest
  unsigned int savedCsr_ = 0;
#endif
};

}  // namespace sonquet::adapters
