#pragma once
#include "host_error.h"

// Ctrl-C (and SIGTERM, SIGHUP) during a run: the handler only records the
// signal; the processing loop stops at the next buffer and unwinds, so the
// temporary output and settings store are removed and nothing partial stays.

namespace sonquet::host {

void InstallInterruptionHandlers();

// The signal received since installation, or 0.
int PendingInterruption();

// The failure an interrupted run reports.
HostError InterruptedError(int signal);

// Throws the HostError for an interrupted run (exit status 128 + signal)
// when a signal has arrived.
void StopIfInterrupted();

}  // namespace sonquet::host
