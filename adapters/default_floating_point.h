#pragma once
#include <cfenv>

#include "sonquet/dsp/float_pcm24.h"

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
  DefaultFloatingPoint() { std::fesetround(FE_TONEAREST); }
  ~DefaultFloatingPoint() { std::fesetenv(&saved_); }
  DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
  DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

 private:
  static std::fenv_t Environment() {
    std::fenv_t environment;
    std::fegetenv(&environment);
    return environment;
  }

  // In this order: the caller's environment is saved before MXCSR changes,
  // and restored before MXCSR is.
  std::fenv_t saved_ = Environment();
#if defined(__SSE2__)
  dsp::DefaultMxcsr mxcsr_;
#endif
};

}  // namespace sonquet::adapters
