#pragma once
#include "base/host_error.h"

// A signal that would end the host (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, a
// closed pipe, SIGUSR1, timers, ...) during a run: the handler only records
// it; the run stops at its next check and unwinds, so the temporary output
// and the run's settings store go and nothing partial stays. The exit
// status is 128 + the signal, as if it had ended the host. Faults (SIGSEGV
// and the like) keep their default action: nothing can be trusted to unwind
// after one, and the next run in OUT's folder removes what one leaves.

namespace sonquet::host {

// Signals the caller ignores (nohup's SIGHUP, a background job's SIGINT)
// stay ignored.
void InstallInterruptionHandlers();

// The signal received since installation, or 0.
int PendingInterruption();

// The failure an interrupted run reports; `consequence` says what was
// left undone.
HostError InterruptedError(int signal, const char* consequence = "no output written");

// Throws the HostError for an interrupted run (exit status 128 + signal)
// when a signal has arrived.
void StopIfInterrupted(const char* consequence = "no output written");

}  // namespace sonquet::host
