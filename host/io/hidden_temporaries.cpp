/*
 * Builds the hidden temporary names, takes the writer's lock and sweeps stale files.
 * RemoveStaleTemporaries deletes each regular file with a matching name whose exclusive flock can
 * be taken without waiting. A writer calls HoldAsWriter right after creating such a file, then
 * StillNamed to learn whether a sweep removed it in between.
 */
#include "io/hidden_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace sonquet::host {
namespace {

constexpr std::string_view kPrefix = ".sonquet-";
constexpr std::string_view kSuffix = ".part";

bool IsHiddenTemporaryName(std::string_view name) {
  // Checking the length first makes the substr below exactly the letters: 9 + 6 + 5 = 20
  // characters.
  if (name.size() != kPrefix.size() + kHiddenTemporaryLetters + kSuffix.size() ||
      !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
    return false;
  }
  for (const char letter : name.substr(kPrefix.size(), kHiddenTemporaryLetters)) {
    if (std::isalnum(static_cast<unsigned char>(letter)) == 0) return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` in the folder open on `folder` if it is a regular file no
// writer holds.
void RemoveIfStale(int folder, const char* name) {
  struct stat named {};
  // Links are not followed, so a symbolic link with a matching name is never removed.
  if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) {
    return;
  }
  // Open for writing where allowed: some file systems (NFS) lock only so.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::openat(folder, name, O_RDWR | kFlags);
  if (fd < 0) fd = ::openat(folder, name, O_RDONLY | kFlags);
  if (fd < 0) return;
  struct stat opened {};
  // The file is unlinked only if the descriptor matches the name, the lock is free, and the name
  // still points to that file after locking, so a file replaced between steps is left alone.
  if (::fstat(fd, &opened) == 0 && SameFile(opened, named) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named)) {
    ::unlinkat(folder, name, 0);
  }
  ::close(fd);
}

}  // namespace

std::string HiddenTemporaryName(std::string_view letters) {
  return std::string(kPrefix) + std::string(letters) + std::string(kSuffix);
}

void HoldAsWriter(int fd) {
  // Only EINTR is retried; any other error leaves the file unlocked.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

bool StillNamed(int fd, const std::filesystem::path& name) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         SameFile(opened, named);
}

void RemoveStaleTemporaries(const std::filesystem::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  const int fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (IsHiddenTemporaryName(entry->d_name)) RemoveIfStale(fd, entry->d_name);
  }
  ::closedir(listing);
}

}  // namespace sonquet::host
