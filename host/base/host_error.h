#pragma once
#include <stdexcept>
#include <string>

// The two ways a command fails. Each carries the one line the user sees and
// decides the exit status, so every failure path reports the same way.

namespace sonquet::host {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRuntimeFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterruptedBase = 128;  // plus the signal number

class HostError : public std::runtime_error {
 public:
  HostError(int exitStatus, const std::string& message)
      : std::runtime_error(message), exitStatus_(exitStatus) {}
  int exitStatus() const { return exitStatus_; }

 private:
  int exitStatus_;
};

// The command line asked for something impossible: nothing was touched.
inline HostError UsageError(const std::string& message) { return {kExitUsage, message}; }

// A file, the library or the settings store failed us at run time.
inline HostError RuntimeFailure(const std::string& message) {
  return {kExitRuntimeFailure, message};
}

}  // namespace sonquet::host
