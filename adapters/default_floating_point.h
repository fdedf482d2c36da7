#pragma once
#include <cfenv>

namespace sonquet::adapters {

// Puts the thread in the default floating-point environment for a scope and
// restores the caller's after it, status flags included. The designs and
// the control conversions are double arithmetic that must round as the
// library was built to round (to nearest, subnormals kept) on whatever
// thread a host calls from: other plug-ins may leave it rounding upward or
// flushing to zero. Work done in the scope must be in functions of other
// translation units, which the compiler cannot move across the switch.
class DefaultFloatingPoint {
 public:
  DefaultFloatingPoint() {
    std::fegetenv(&saved_);
    std::fesetenv(FE_DFL_ENV);
  }
  ~DefaultFloatingPoint() { std::fesetenv(&saved_); }
  DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
  DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace sonquet::adapters
