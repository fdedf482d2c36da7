/*
 * Turns a standard input that may not be seekable into one that is. The whole stream is copied, a
 * mebibyte per read, into a temporary file that has no name. That file is then duplicated onto
 * descriptor 0 and rewound, and callers read it through /dev/stdin. Each failure closes the copy
 * and throws a RuntimeFailure naming standard input.
 */
#include "io/standard_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/host_error.h"
#include "base/interruption.h"

namespace sonquet::host {
namespace {

constexpr size_t kCopyBytes = 1 << 20;

std::string Reason() { return std::strerror(errno); }

// A file with no name: nothing is left behind whatever ends the run.
int UnnamedTemporaryFile(const std::filesystem::path& folder) {
  // O_TMPFILE creates the file without ever giving it a name; where that is refused, mkostemp
  // makes a named file that is unlinked at once, so only the open descriptor keeps it.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = (folder / "sonquet-in-XXXXXX").string();
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(pattern.c_str());
  return named;
}

}  // namespace

std::filesystem::path SpoolStandardInput() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const int spool = UnnamedTemporaryFile(folder);
  if (spool < 0) {
    throw RuntimeFailure("standard input: cannot make a temporary copy in " + folder.string() +
                         ": " + Reason());
  }
  std::vector<char> buffer(kCopyBytes);
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    // A read of 0 is the end of input; an empty input leaves an empty copy and is not an error.
    if (got == 0) break;
    if (got < 0) {
      // A pipe may stay silent for ever: Ctrl-C has to end the wait.
      if (errno == EINTR && PendingInterruption() == 0) continue;
      // The copy is closed first because StopIfInterrupted may throw and end the function here.
      if (errno == EINTR) {
        ::close(spool);
        StopIfInterrupted();
      }
      const std::string reason = Reason();
      ::close(spool);
      throw RuntimeFailure("standard input: cannot read: " + reason);
    }
    // A write may store fewer bytes than asked, so the loop resumes from where it stopped until
    // the whole read is copied.
    for (ssize_t done = 0; done < got;) {
      const ssize_t wrote = ::write(spool, buffer.data() + done, static_cast<size_t>(got - done));
      if (wrote < 0 && errno == EINTR) continue;  // a file: the write goes on
      if (wrote < 0) {
        const std::string reason = Reason();
        ::close(spool);
        throw RuntimeFailure("standard input: cannot make a temporary copy in " +
                             folder.string() + ": " + reason);
      }
      done += wrote;
    }
  }
  // dup2 points descriptor 0 at the copy and lseek rewinds it, since writing left the offset at
  // the end; the two descriptors share that offset, so the spool descriptor can then be closed and
  // the file stays open through descriptor 0.
  if (::dup2(spool, STDIN_FILENO) < 0 || ::lseek(STDIN_FILENO, 0, SEEK_SET) < 0) {
    const std::string reason = Reason();
    ::close(spool);
    throw RuntimeFailure("standard input: " + reason);
  }
  ::close(spool);
  return "/dev/stdin";
}

}  // namespace sonquet::host
