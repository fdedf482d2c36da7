#include "base/interruption.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

#include "base/host_error.h"

namespace sonquet::host {
namespace {

// Set by a handler on whichever thread the signal lands on.
std::atomic<int> gSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

extern "C" void RecordSignal(int signal) {
  int none = 0;
  gSignal.compare_exchange_strong(none, signal);  // the first one is the cause
}

// Every signal whose default action ends the process and that another
// process (or a closed pipe, a timer, a file size limit) may send.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1,
                                  SIGUSR2, SIGPIPE,   SIGALRM, SIGVTALRM, SIGPROF,
                                  SIGXCPU, SIGXFSZ,   SIGIO,   SIGPWR,  SIGSTKFLT};

void Catch(int signal) {
  struct sigaction previous {};
  if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read waiting on a silent pipe returns, and sees the signal.
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallInterruptionHandlers() {
  for (const int signal : kEndingSignals) Catch(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Catch(signal);
}

int PendingInterruption() { return gSignal.load(); }

HostError InterruptedError(int signal, const char* consequence) {
  const char* description = ::strsignal(signal);
  return {kExitInterruptedBase + signal, std::string("interrupted (") +
                                             (description != nullptr ? description : "signal") +
                                             "): " + consequence};
}

void StopIfInterrupted(const char* consequence) {
  if (const int signal = gSignal.load(); signal != 0) throw InterruptedError(signal, consequence);
}

}  // namespace sonquet::host
