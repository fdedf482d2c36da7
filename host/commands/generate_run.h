#pragma once
#include <filesystem>

#include "io/signal_generator.h"

namespace sonquet::host {

// The generate command's work: the signal made and written to OUT (as
// AudioWriter writes: whole or not at all). A signal that would end the
// host stops it while the samples are made or written.
void WriteGeneratedSignal(SignalKind kind, const SignalOptions& options,
                          const std::filesystem::path& output);

}  // namespace sonquet::host
