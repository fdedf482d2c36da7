#pragma once
#include <filesystem>
#include <string>
#include <string_view>

// The hidden files OUT is written under before it is renamed over OUT (where
// the file system has no unnamed files, or to replace an existing OUT):
// ".sonquet-XXXXXX.part" beside OUT. Their writer holds an flock on the file
// for as long as it has that name, so such a file that nobody holds was left
// by a writer that is gone (killed outright, or its machine went down), and
// the next run in that folder removes it. A lock rather than a process id in
// the name: ids are reused, and a lock ends with its holder, however it ends.

namespace sonquet::host {

inline constexpr int kHiddenTemporaryLetters = 6;

// The name made of `letters` (kHiddenTemporaryLetters of them).
std::string HiddenTemporaryName(std::string_view letters);

// Takes the writer's lock on the file open on `fd`, waiting out a run that
// is looking at it this moment. A file system without locks leaves it
// unlocked, which no run then takes for stale either.
void HoldAsWriter(int fd);

// After HoldAsWriter on a file just made under `name`: false when another
// run took it for a stale one before it was held, and removed it.
bool StillNamed(int fd, const std::filesystem::path& name);

// Removes the hidden files in `folder` that no writer holds. Only regular
// files of exactly that form of name are looked at; anything that cannot be
// opened, locked or removed is left alone.
void RemoveStaleTemporaries(const std::filesystem::path& folder);

}  // namespace sonquet::host
