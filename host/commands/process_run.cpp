#include "commands/process_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "io/audio_file.h"
#include "io/chunk_pipeline.h"
#include "base/host_error.h"
#include "base/program.h"
#include "store/registry_status.h"
#include "base/interruption.h"
#include "io/output_types.h"
#include "store/registry_overlay.h"
#include "io/standard_input.h"
#include "store/stored_parameters.h"
#include "plot/unstable_filter_warning.h"

namespace sonquet::host {
namespace {

constexpr int32_t kBitsPerSample = 16;
constexpr int32_t kMostFilteredChannels = 2;
// Read and write size: 16 buffers of the default 4096 stereo frames, so the
// system calls cost little; the pipeline's ring holds 16 such chunks (4 MiB).
constexpr int64_t kChunkBytes = 256 * 1024;
constexpr int64_t kWritebackStrideBytes = int64_t{8} << 20;
constexpr int64_t kMostBlockBytes =
    ChunkPipeline::kMostChunkSamples * static_cast<int64_t>(sizeof(int16_t));

plugin::DSPModule& ModuleToRun(const PluginLibrary& library, const ProcessRequest& request) {
  if (request.blockFrames <= 0) throw UsageError("--block: must be at least 1 frame");
  plugin::DSPModule* module = library.Module(request.moduleIndex);
  if (module == nullptr) {
    throw UsageError("--module: the library has no module " + std::to_string(request.moduleIndex));
  }
  return *module;
}

// Refuses what IN's header shows the run cannot do, before OUT is opened.
void CheckRunFits(const ProcessRequest& request, const AudioFormat& format) {
  if (!IsStandardStream(request.input) && !IsStandardOutput(request.output) &&
      IsSameFile(request.input, request.output)) {
    throw UsageError(request.output.string() + ": is the input file " + request.input.string() +
                     "; choose another output");
  }
  // Whatever IN declares, the buffers stay bounded: a block must fit in one
  // of the pipeline's chunks.
  if (request.blockFrames > ChunkPipeline::kMostChunkSamples / format.channels) {
    throw UsageError("--block: " + std::to_string(request.blockFrames) + " frames of " +
                     std::to_string(format.channels) + " channels (" + request.input.string() +
                     ") exceed the " + std::to_string(kMostBlockBytes >> 20) +
                     " MiB a block may take; at most " +
                     std::to_string(ChunkPipeline::kMostChunkSamples / format.channels) +
                     " frames");
  }
}

// init loads the settings the overlay put in the run's store.
void StartModule(const PluginLibrary& library, plugin::DSPModule& module,
                 const ProcessRequest& request, const AudioFormat& format) {
  library.Attach(module);
  InitModule(library, module, request.moduleIndex);
  if (format.channels <= kMostFilteredChannels) {
    // Foretold by the design code built in, not asked of the library
    // loaded: a --plugin other than ours may not pass the audio through.
    const auto warning = UnstableFilterWarning(request.moduleIndex, request.input.string(),
                                               format.sampleRate);
    if (warning) Warn(*warning);
  }
}

// Every buffer of one chunk to the module in turn, whatever its format: the
// module itself leaves what it does not filter untouched.
void ProcessChunk(plugin::DSPModule& module, std::span<int16_t> chunk, int64_t blockFrames,
                  const AudioFormat& format) {
  const int64_t frames = static_cast<int64_t>(chunk.size()) / format.channels;
  for (int64_t done = 0; done < frames; done += blockFrames) {
    StopIfInterrupted();
    const int64_t blockLength = std::min(blockFrames, frames - done);
    module.process(chunk.data() + done * format.channels, static_cast<int32_t>(blockLength),
                   format.channels, kBitsPerSample, format.sampleRate);
  }
}

// The pipeline's two ends. They run on its thread, and so does counting
// full-scale samples, the input as read and the output as written, which
// leaves the filtering thread nothing else to do; `stats` is the main
// thread's again once the pipeline's Finish returns. Starting the system's
// write-out of the output every few megabytes keeps it out of the final
// rename: ext4 writes out a file renamed over an existing one before the
// rename returns, so that a crash cannot leave the new name empty
// (docs/performance.md).
struct CountingEnds {
  AudioReader& reader;
  AudioWriter& writer;
  RunStats& stats;
  int32_t channels;
  int64_t bytesSinceWriteback = 0;

  int64_t Read(int16_t* samples, int64_t frames) {
    const int64_t got = reader.Read(samples, frames);
    stats.inputFullScale += CountFullScale({samples, static_cast<size_t>(got * channels)});
    return got;
  }
  void Write(const int16_t* samples, int64_t frames) {
    stats.outputFullScale += CountFullScale({samples, static_cast<size_t>(frames * channels)});
    writer.Write(samples, frames);
    bytesSinceWriteback += frames * channels * static_cast<int64_t>(sizeof(int16_t));
    if (bytesSinceWriteback >= kWritebackStrideBytes) {
      bytesSinceWriteback = 0;
      writer.StartWriteback();
    }
  }
};

// The file is read and written a chunk of whole buffers at a time, and each
// buffer of the chunk goes to process in turn: the module sees the same
// buffers as with one read per buffer, for a fraction of the calls.
RunStats FilterFile(plugin::DSPModule& module, AudioReader& reader, AudioWriter& writer,
                    const ProcessRequest& request) {
  const AudioFormat format = reader.format();
  RunStats stats;
  ProgressBar progress(request.showProgress, format.frames, request.input.filename().string());
  const int64_t frameBytes = format.channels * static_cast<int64_t>(sizeof(int16_t));
  const int64_t blocksPerChunk =
      std::max<int64_t>(1, kChunkBytes / (request.blockFrames * frameBytes));
  CountingEnds ends{reader, writer, stats, format.channels};
  // Ends here, before the reader and the writer it drives.
  ChunkPipeline pipeline(
      [&](int16_t* samples, int64_t frames) { return ends.Read(samples, frames); },
      [&](const int16_t* samples, int64_t frames) { ends.Write(samples, frames); },
      format.channels, blocksPerChunk * request.blockFrames);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    StopIfInterrupted();
    const std::span<int16_t> chunk = pipeline.Next();
    if (chunk.empty()) break;
    ProcessChunk(module, chunk, request.blockFrames, format);
    pipeline.Done();
    stats.frames += static_cast<int64_t>(chunk.size()) / format.channels;
    progress.Update(stats.frames);
  }
  pipeline.Finish();
  StopIfInterrupted();
  stats.elapsedSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Finish();
  return stats;
}

// quit writes all four settings to the run's store; with --save they go on
// to the user's only once the output is in place, so a failed run changes
// neither.
void FinishRun(plugin::DSPModule& module, RegistryOverlay& overlay, AudioWriter& writer,
               bool save) {
  const int32_t quitStatus = module.quit();
  if (quitStatus != 0) {
    throw RuntimeFailure("the run's settings store: the module could not save its settings: " +
                         DescribeRegistryStatus(quitStatus));
  }
  if (save) overlay.StageSave();
  writer.Commit();
  if (save) overlay.CommitSave();
}

}  // namespace

RunStats ProcessFile(const PluginLibrary& library, const ProcessRequest& request) {
  plugin::DSPModule& module = ModuleToRun(library, request);
  const OutputType& outputType = ChooseOutputType(request.output, request.outputType);
  const std::filesystem::path input =
      IsStandardStream(request.input) ? SpoolStandardInput() : request.input;
  AudioReader reader(input);
  const AudioFormat format = reader.format();
  CheckRunFits(request, format);
  // Refuses a type that cannot hold the input before anything else is said.
  AudioWriter writer(request.output, outputType, format.sampleRate, format.channels,
                     request.force);
  if (format.channels > kMostFilteredChannels) {
    Warn(request.input.string() + ": " + std::to_string(format.channels) +
         " channels; the effects filter mono and stereo only, so it passes through untouched");
  }
  // Without a store to save to, say so before the work rather than after.
  if (request.save) RequireUserStorePath("--save");
  RegistryOverlay overlay(request.overrides);
  StartModule(library, module, request, format);

  RunStats stats = FilterFile(module, reader, writer, request);
  stats.sampleRate = format.sampleRate;
  stats.writtenSampleRate = writer.writtenSampleRate();
  stats.outputType = outputType.name;
  if (const std::string shortfall = reader.ShortfallWarning(); !shortfall.empty()) {
    Warn(shortfall);
  }
  FinishRun(module, overlay, writer, request.save);
  return stats;
}

}  // namespace sonquet::host
