/*
 * Records SIGINT, SIGTERM or SIGHUP in a flag, which StopIfInterrupted turns into a HostError at
 * the processing loop's next check.
 */
#include "interruption.h"

#include <csignal>
#include <cstring>
#include <string>

#include "host_error.h"

namespace sonquet::host {
namespace {

// Holds the last signal received; a later signal overwrites an earlier one.
volatile std::sig_atomic_t gSignal = 0;

extern "C" void RecordSignal(int signal) { gSignal = signal; }

}  // namespace

void InstallInterruptionHandlers() {
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int PendingInterruption() { return gSignal; }

HostError InterruptedError(int signal) {
  return {kExitInterruptedBase + signal,
          std::string("interrupted (") + ::strsignal(signal) + "): no output written"};
}

void StopIfInterrupted() {
  if (const int signal = gSignal; signal != 0) throw InterruptedError(signal);
}

}  // namespace sonquet::host
