/*
 * Shows a module's About box while an RAII guard points standard error at standard output. The
 * guard saves the original descriptor and puts it back when it is destroyed.
 */
#include "commands/about_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/host_error.h"

namespace sonquet::host {
namespace {

// Points standard error at standard output for its lifetime.
class StandardErrorOnOutput {
 public:
  // The saved copy goes to descriptor 3 or higher and is close-on-exec, so a child process does
  // not inherit it.
  StandardErrorOnOutput() : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {
    if (saved_ < 0 || ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
      throw RuntimeFailure(std::string("about: cannot reach standard output: ") +
                           std::strerror(errno));
    }
  }
  // This also runs when showAbout throws, so standard error is restored either way.
  ~StandardErrorOnOutput() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StandardErrorOnOutput(const StandardErrorOnOutput&) = delete;
  StandardErrorOnOutput& operator=(const StandardErrorOnOutput&) = delete;

 private:
  int saved_;
};

}  // namespace

void RunAbout(const PluginLibrary& library, int32_t moduleIndex) {
  plugin::DSPModule* module = library.Module(moduleIndex);
  library.Attach(*module);
  // Flushed first, so text stdout already buffered comes out before what the box writes to the
  // shared descriptor.
  std::fflush(stdout);
  const StandardErrorOnOutput redirect;
  module->showAbout(module->hostWindow);
}

}  // namespace sonquet::host
