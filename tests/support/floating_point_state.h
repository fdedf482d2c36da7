#pragma once
#include <cfenv>
#include <string>
#include <vector>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

// The floating-point states hosts and other plug-ins may leave a thread in:
// each rounding mode, and on x86-64 each with MXCSR's flush-to-zero and
// denormals-are-zero set. What the engine computes must not depend on them.

namespace sonquet::test {

struct FloatingPointState {
  int roundingMode;     // FE_TONEAREST, ...
  bool flushDenormals;  // FTZ and DAZ
};

// The default state first.
inline std::vector<FloatingPointState> FloatingPointStates() {
  std::vector<FloatingPointState> states;
  for (const bool flushed : {false, true}) {
#if !defined(__x86_64__)
    if (flushed) continue;
#endif
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
      states.push_back({mode, flushed});
    }
  }
  return states;
}

inline std::string Describe(const FloatingPointState& state) {
  std::string text = state.roundingMode == FE_UPWARD     ? "rounding upward"
                     : state.roundingMode == FE_DOWNWARD ? "rounding downward"
                     : state.roundingMode == FE_TOWARDZERO ? "rounding toward zero"
                                                           : "rounding to nearest";
  return state.flushDenormals ? text + ", FTZ and DAZ" : text;
}

// Puts the thread in a state, and back as it was however the scope ends: a
// failed assertion must not leave the next test rounding upward.
class ScopedFloatingPointState {
 public:
  explicit ScopedFloatingPointState(const FloatingPointState& state)
      : savedMode_(std::fegetround()) {
#if defined(__x86_64__)
    if (state.flushDenormals) _mm_setcsr(savedCsr_ | kFtzDaz);
#endif
    applied_ = std::fesetround(state.roundingMode) == 0;
  }
  ~ScopedFloatingPointState() {
    std::fesetround(savedMode_);
#if defined(__x86_64__)
    _mm_setcsr(savedCsr_);
#endif
  }
  ScopedFloatingPointState(const ScopedFloatingPointState&) = delete;
  ScopedFloatingPointState& operator=(const ScopedFloatingPointState&) = delete;

  // False when the target has no such rounding mode.
  bool applied() const { return applied_; }

 private:
  int savedMode_;
  bool applied_ = false;
#if defined(__x86_64__)
  static constexpr unsigned int kFtzDaz = 0x8040;
  unsigned int savedCsr_ = _mm_getcsr();
#endif
};

}  // namespace sonquet::test
