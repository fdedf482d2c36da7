#include "commands/generate_run.h"

#include <cstdint>
#include <vector>

#include "base/interruption.h"
#include "io/audio_writer.h"

namespace sonquet::host {
namespace {

// Written a second or so at a time, so a signal is seen soon.
constexpr int64_t kFramesPerWrite = 1 << 16;

}  // namespace

void WriteGeneratedSignal(SignalKind kind, const SignalOptions& options,
                          const std::filesystem::path& output) {
  SignalSource source(kind, options, [] { StopIfInterrupted(); });
  AudioWriter writer(output, options.sampleRate, options.channels);
  // Made as it is written: one buffer, whatever the length.
  std::vector<int16_t> samples(static_cast<size_t>(kFramesPerWrite * options.channels));
  for (int64_t made; (made = source.Fill(samples.data(), kFramesPerWrite)) > 0;) {
    StopIfInterrupted();
    writer.Write(samples.data(), made);
  }
  writer.Commit();
}

}  // namespace sonquet::host
