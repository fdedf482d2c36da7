#include "generate_run.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio_writer.h"
#include "interruption.h"

namespace sonquet::host {
namespace {

// Written a second or so at a time, so a signal is seen soon.
constexpr int64_t kFramesPerWrite = 1 << 16;

}  // namespace

void WriteGeneratedSignal(SignalKind kind, const SignalOptions& options,
                          const std::filesystem::path& output) {
  const std::vector<int16_t> samples = GenerateSignal(kind, options, [] { StopIfInterrupted(); });
  AudioWriter writer(output, options.sampleRate, options.channels);
  const auto frames = static_cast<int64_t>(samples.size()) / options.channels;
  for (int64_t done = 0; done < frames; done += kFramesPerWrite) {
    StopIfInterrupted();
    writer.Write(samples.data() + done * options.channels, std::min(kFramesPerWrite, frames - done));
  }
  writer.Commit();
}

}  // namespace sonquet::host
