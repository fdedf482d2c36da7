#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "host_error.h"

namespace sonquet::host {
namespace {

// As many hops as the kernel itself follows.
constexpr int kMostLinkHops = 40;

std::string Reason() { return std::strerror(errno); }

// The file a chain of symbolic links ends at, which need not exist yet.
std::filesystem::path FollowLinks(const std::filesystem::path& destination) {
  std::filesystem::path path = destination;
  for (int hop = 0; hop < kMostLinkHops; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  throw RuntimeFailure(destination.string() + ": too many levels of symbolic links");
}

// The mode bits that apply to this process: the owner's, the group's or
// everyone else's. Root passes access() for any file, so they are read here.
bool ModeAllowsWriting(const struct stat& info) {
  if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
  if (info.st_gid == ::getegid()) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

// The mode any new file of the user gets (mkstemp makes it owner-only).
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool IsStandardStream(const std::filesystem::path& path) { return path == "-"; }

OutputTarget::OutputTarget(const std::filesystem::path& destination, bool force)
    : destination_(destination) {
  const std::string name = destination.string();
  if (IsStandardStream(destination)) {
    fd_ = STDOUT_FILENO;
    direct_ = true;
    return;
  }
  final_ = FollowLinks(destination);
  struct stat info {};
  const bool exists = ::stat(final_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) throw RuntimeFailure(name + ": is a directory");
  if (exists && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
    fd_ = ::open(final_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) throw RuntimeFailure(name + ": cannot open: " + Reason());
    direct_ = true;
    return;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    throw RuntimeFailure(name + ": not a regular file, device or FIFO; will not replace it");
  }
  if (exists && !force && !ModeAllowsWriting(info)) {
    throw RuntimeFailure(name + ": is read-only; --force replaces it");
  }

  // Beside the file replaced, so the final rename stays on one file system.
  const std::filesystem::path folder =
      final_.has_parent_path() ? final_.parent_path() : std::filesystem::path(".");
  std::string pattern = (folder / ("." + final_.filename().string() + ".partial-XXXXXX")).string();
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    throw RuntimeFailure(name + ": cannot write in " + folder.string() + ": " + Reason());
  }
  temporary_ = pattern;
  if (exists) {
    // The replacement is the same file to its users: same owner, same mode.
    (void)::fchown(fd_, info.st_uid, info.st_gid);
    ::fchmod(fd_, info.st_mode & 07777);
  } else {
    ::fchmod(fd_, NewFileMode());
  }
}

OutputTarget::~OutputTarget() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputTarget::Commit() {
  if (direct_) {
    committed_ = true;
    return;
  }
  if (::close(std::exchange(fd_, -1)) != 0) {
    throw RuntimeFailure(destination_.string() + ": cannot finish the file: " + Reason());
  }
  if (std::rename(temporary_.c_str(), final_.c_str()) != 0) {
    throw RuntimeFailure(destination_.string() + ": cannot replace: " + Reason());
  }
  committed_ = true;
}

}  // namespace sonquet::host
