#pragma once
#include <filesystem>
#include <string>

// Where a run's output bytes go and how they become OUT. A regular file
// (new or existing, or the file a symbolic link names) is written under a
// temporary name in its folder and renamed over it only when complete, so a
// failed run leaves it as it was; an existing file is replaced with flushes
// around the rename, so a power cut cannot leave it empty either. Standard output ("-"), character devices
// and FIFOs cannot be replaced that way and are written directly, in order,
// except standard output redirected to a regular file, which is written in
// place and sought back to finish the header.

namespace sonquet::host {

class OutputTarget {
 public:
  // `force` replaces a regular file its mode bits make read-only.
  OutputTarget(const std::filesystem::path& destination, bool force);
  ~OutputTarget();  // removes the temporary file unless committed
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  int fd() const { return fd_; }
  // Written directly: the bytes go out in order and cannot be sought back.
  bool direct() const { return direct_; }
  const std::filesystem::path& destination() const { return destination_; }

  // Gives the complete file the destination's name.
  void Commit();

 private:
  // Calls create(name) with fresh temporary names until it succeeds or
  // fails other than with EEXIST; returns its last result.
  template <typename Create>
  int WithTemporaryName(Create create) const;
  std::filesystem::path TemporaryName(const std::string& letters) const;

  std::filesystem::path destination_;  // as the user named it
  std::filesystem::path final_;        // the file replaced, links followed
  std::filesystem::path temporary_;    // empty while the file has no name
  int fd_ = -1;
  int holder_ = -1;  // holds the writer's lock until the rename (hidden_temporaries.h)
  bool direct_ = false;
  bool inPlace_ = false;  // standard output, a regular file: written and sought there
  bool committed_ = false;
};

// True for the name that means standard input or output.
bool IsStandardStream(const std::filesystem::path& path);
// True for the names OUT may give standard output by: - and /dev/stdout,
// which cannot be reopened when standard output is a pipe.
bool IsStandardOutput(const std::filesystem::path& path);

}  // namespace sonquet::host
