#include "io/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/host_error.h"
#include "base/interruption.h"
#include "io/hidden_temporaries.h"

namespace sonquet::host {
namespace {

// As many links as the kernel follows in one open.
constexpr int kMostLinkHops = 40;
constexpr int kMostNameAttempts = 100;
constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string Reason() { return std::strerror(errno); }

// The folder whose entry names `file`.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// The kernel's rule for opening through links (fs.protected_symlinks): in a
// sticky folder anyone may write, only a link of the caller's own or of the
// folder's owner is followed; anyone else's may be a trap laid for the
// caller's write. The host follows OUT's links itself, so it keeps the rule.
bool MayFollow(const std::filesystem::path& link, const struct stat& linkInfo) {
  struct stat folder {};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

[[noreturn]] void RefuseLink(const std::filesystem::path& destination,
                             const std::filesystem::path& link) {
  const std::string named = link == destination ? "this link" : "the link " + link.string();
  throw RuntimeFailure(destination.string() + ": will not follow " + named +
                       ": another user's, in a sticky folder anyone may write");
}

// The kernel keeps the rule for every link it meets on the way, in the
// folder part too: walks `folder` as it would, checking each.
void CheckFolderLinks(const std::filesystem::path& destination,
                      const std::filesystem::path& folder) {
  std::filesystem::path walked = folder.root_path();
  const std::filesystem::path relative = folder.relative_path();
  std::vector<std::filesystem::path> ahead(relative.begin(), relative.end());
  std::reverse(ahead.begin(), ahead.end());
  for (int hops = 0; !ahead.empty();) {
    const std::filesystem::path part = ahead.back();
    ahead.pop_back();
    if (part.empty() || part == ".") continue;
    const std::filesystem::path next = walked / part;
    struct stat info {};
    if (part == ".." || ::lstat(next.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      walked = next;  // what is missing fails later, at the open
      continue;
    }
    if (++hops > kMostLinkHops) {
      throw RuntimeFailure(destination.string() + ": too many levels of symbolic links");
    }
    if (!MayFollow(next, info)) RefuseLink(destination, next);
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(next, error);
    if (error) return;
    if (target.is_absolute()) walked = target.root_path();
    const std::filesystem::path rest = target.relative_path();
    for (auto it = rest.end(); it != rest.begin();) ahead.push_back(*--it);
  }
}

// The file a chain of symbolic links ends at, which need not exist yet.
std::filesystem::path FollowLinks(const std::filesystem::path& destination) {
  std::filesystem::path path = destination;
  for (int hops = 0;; ++hops) {
    CheckFolderLinks(destination, FolderOf(path));
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (hops == kMostLinkHops) {
      throw RuntimeFailure(destination.string() + ": too many levels of symbolic links");
    }
    if (!MayFollow(path, info)) RefuseLink(destination, path);
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
}

// The mode bits that apply to this process: the owner's, the group's or
// everyone else's. Root passes access() for any file, so they are read
// here; for root a file is read-only when nobody may write it.
bool ModeAllowsWriting(const struct stat& info) {
  const uid_t user = ::geteuid();
  if (user == 0) return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  if (info.st_uid == user) return (info.st_mode & S_IWUSR) != 0;
  if (info.st_gid == ::getegid()) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

// Set in the environment, the hidden-name path is taken whatever the file
// system offers: how tests reach it where every file system has unnamed files.
bool UnnamedFilesAllowed() {
  const char* named = std::getenv("SONQUET_HOST_NAMED_TEMPORARIES");
  return named == nullptr || *named == '\0';
}

// EINVAL: a file system that has nothing to flush, or cannot.
bool Flushed(int status) { return status == 0 || errno == EINVAL; }

// Writes a folder's entries to disk, so a rename in it survives a power cut.
// A folder this process may write in but not read cannot be opened to flush:
// that is left to the system, as it was before.
void FlushFolder(const std::filesystem::path& folder, const std::string& name) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const bool flushed = Flushed(::fsync(fd));
  const std::string reason = Reason();
  ::close(fd);
  if (!flushed) {
    throw RuntimeFailure(name + ": replaced, but its folder could not be written to disk: " +
                         reason);
  }
}

}  // namespace

bool IsStandardStream(const std::filesystem::path& path) { return path == "-"; }

bool IsStandardOutput(const std::filesystem::path& path) {
  return IsStandardStream(path) || path == "/dev/stdout";
}

OutputTarget::OutputTarget(const std::filesystem::path& destination, bool force)
    : destination_(destination) {
  const std::string name = destination.string();
  if (IsStandardOutput(destination)) {
    fd_ = STDOUT_FILENO;
    // Redirected to a regular file from its start, standard output can be
    // sought back to finish the header, as a named OUT is, in place.
    struct stat info {};
    const int flags = ::fcntl(fd_, F_GETFL);
    inPlace_ = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && flags >= 0 &&
               (flags & O_APPEND) == 0 && ::lseek(fd_, 0, SEEK_CUR) == 0;
    direct_ = !inPlace_;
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
  // Unnamed until complete where the file system allows it, so not even a
  // killed run leaves a partial file; under a hidden name otherwise.
  const std::filesystem::path folder = FolderOf(final_);
  RemoveStaleTemporaries(folder);
  if (UnnamedFilesAllowed()) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // Locked while unnamed, so it is held from the moment it gets a name.
    if (fd_ >= 0) HoldAsWriter(fd_);
  } else {
    errno = EOPNOTSUPP;
  }
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    fd_ = WithTemporaryName([&](const std::filesystem::path& candidate) {
      const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) return fd;
      HoldAsWriter(fd);
      if (!StillNamed(fd, candidate)) {
        ::close(fd);
        errno = EEXIST;  // taken for a stale file before it was held: another name
        return -1;
      }
      temporary_ = candidate;
      return fd;
    });
  }
  if (fd_ < 0) {
    throw RuntimeFailure(name + ": cannot write in " + folder.string() + ": " + Reason());
  }
  // The lock lasts as long as any descriptor of the file: this one keeps it
  // through the close that checks the last writes, until the rename.
  holder_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (exists) {
    // The replacement is the same file to its users: same owner, same mode.
    // Only root may give a file away: anyone else keeps the replacement as
    // their own, which is what writing a file of their own gives too.
    [[maybe_unused]] const bool ownerKept = ::fchown(fd_, info.st_uid, info.st_gid) == 0;
    ::fchmod(fd_, info.st_mode & 07777);
  }
}

OutputTarget::~OutputTarget() {
  // Unnamed before the lock goes, so no other run sees it unheld.
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  if (holder_ >= 0) ::close(holder_);
}

template <typename Create>
int OutputTarget::WithTemporaryName(Create create) const {
  std::random_device entropy;
  std::uniform_int_distribution<size_t> pick(0, kNameLetters.size() - 1);
  for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
    std::string letters(kHiddenTemporaryLetters, ' ');
    for (char& letter : letters) letter = kNameLetters[pick(entropy)];
    const int result = create(TemporaryName(letters));
    if (result >= 0 || errno != EEXIST) return result;
  }
  return -1;
}

// Short, whatever OUT's name: a name of the longest length allowed must
// still have room for its temporary file.
std::filesystem::path OutputTarget::TemporaryName(const std::string& letters) const {
  return final_.parent_path() / HiddenTemporaryName(letters);
}

void OutputTarget::Commit() {
  // The last moment a signal can still leave OUT as it was.
  StopIfInterrupted();
  if (direct_ || inPlace_) {
    committed_ = true;
    return;
  }
  // A file renamed over another must be on disk before the rename: some
  // file systems may otherwise keep the rename and not the data through a
  // power cut, and an empty OUT replaces a good one. A new OUT risks nothing.
  bool replacing = false;
  const auto flushData = [&] {
    replacing = true;
    if (!Flushed(::fdatasync(fd_))) {
      throw RuntimeFailure(destination_.string() + ": cannot write the new file to disk: " +
                           Reason());
    }
  };
  bool linkedAsFinal = false;
  if (temporary_.empty()) {
    // A new file takes its name at once; one replacing an existing file
    // gets a name of its own first, for the rename.
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd_);
    const auto link = [&](const std::filesystem::path& name) {
      return ::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    };
    linkedAsFinal = link(final_) == 0;
    if (!linkedAsFinal && errno == EEXIST) {
      flushData();  // while unnamed, so a run killed meanwhile leaves nothing
      WithTemporaryName([&](const std::filesystem::path& candidate) {
        const int status = link(candidate);
        if (status == 0) temporary_ = candidate;
        return status;
      });
    }
    if (!linkedAsFinal && temporary_.empty()) {
      throw RuntimeFailure(destination_.string() + ": cannot name the new file: " + Reason());
    }
  } else if (struct stat existing {}; ::stat(final_.c_str(), &existing) == 0) {
    flushData();
  }
  if (::close(std::exchange(fd_, -1)) != 0) {
    const std::string reason = Reason();
    if (linkedAsFinal) ::unlink(final_.c_str());
    throw RuntimeFailure(destination_.string() + ": cannot finish the file: " + reason);
  }
  if (!linkedAsFinal && std::rename(temporary_.c_str(), final_.c_str()) != 0) {
    throw RuntimeFailure(destination_.string() + ": cannot replace: " + Reason());
  }
  committed_ = true;
  ::close(std::exchange(holder_, -1));
  if (replacing) FlushFolder(FolderOf(final_), destination_.string());
}

}  // namespace sonquet::host
