#pragma once
// POSIX only: the Windows tests take nothing from the environment.
#include <cstdlib>
#include <optional>
#include <string>

namespace sonquet::test {

// One environment variable for the length of a scope: set (or, given null,
// unset) when made, and put back as it was when the scope ends, whatever the
// test set it to meanwhile.
class ScopedEnvironment {
 public:
  // Only restores: the value stays as it is until Set.
  explicit ScopedEnvironment(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
  }
  ScopedEnvironment(const char* name, const char* value) : ScopedEnvironment(name) { Set(value); }
  ~ScopedEnvironment() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const char* value) const {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace sonquet::test
