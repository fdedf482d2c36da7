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
#include "plot/built_in_engine.h"
#include "plot/module_design.h"
#include "plot/quantised_response.h"
#include "plot/unstable_filter_warning.h"

namespace sonquet::host {
namespace {

constexpr int32_t kBitsPerSample = 16;
constexpr int32_t kWideBits = 24;
constexpr int32_t kMostFilteredChannels = 2;
// Read and write size: 16 buffers of the default 4096 stereo frames, so the
// system calls cost little; the pipeline's ring holds 16 such chunks (4 MiB).
constexpr int64_t kChunkBytes = 256 * 1024;
constexpr int64_t kWritebackStrideBytes = int64_t{8} << 20;
// The same for both paths: a 24-bit sample takes twice the bytes, so half
// the frames.
constexpr int64_t kMostBlockBytes =
    ChunkPipeline::kMostChunkSamples * static_cast<int64_t>(sizeof(int16_t));
static_assert(kMostBlockBytes ==
              ChunkPipeline24::kMostChunkSamples * static_cast<int64_t>(sizeof(int32_t)));

plugin::DSPModule& ModuleToRun(const PluginLibrary& library, const ProcessRequest& request) {
  if (request.blockFrames <= 0) throw UsageError("--block: must be at least 1 frame");
  plugin::DSPModule* module = library.Module(request.moduleIndex);
  if (module == nullptr) {
    throw UsageError("--module: the library has no module " + std::to_string(request.moduleIndex));
  }
  return *module;
}

// Refuses what IN's header shows the run cannot do, before OUT is opened.
void CheckRunFits(const ProcessRequest& request, const AudioFormat& format, int32_t bits) {
  if (!IsStandardStream(request.input) && !IsStandardOutput(request.output) &&
      IsSameFile(request.input, request.output)) {
    throw UsageError(request.output.string() + ": is the input file " + request.input.string() +
                     "; choose another output");
  }
  // Whatever IN declares, the buffers stay bounded: a block must fit in one
  // of the pipeline's chunks.
  const int64_t mostChunkSamples =
      bits == kBitsPerSample ? ChunkPipeline::kMostChunkSamples : ChunkPipeline24::kMostChunkSamples;
  if (request.blockFrames > mostChunkSamples / format.channels) {
    throw UsageError("--block: " + std::to_string(request.blockFrames) + " frames of " +
                     std::to_string(format.channels) + " channels (" + request.input.string() +
                     ") exceed the " + std::to_string(kMostBlockBytes >> 20) +
                     " MiB a block may take; at most " +
                     std::to_string(mostChunkSamples / format.channels) +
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
    const auto departure = QuantisedResponseWarning(request.moduleIndex, request.input.string(),
                                                    format.sampleRate);
    if (departure) Warn(*departure);
  }
}

// Every buffer of one chunk to the filter in turn, whatever its format: the
// module, and the engine built in, leave what they do not filter untouched.
template <typename Sample, typename Filter>
void ProcessChunk(const Filter& filter, std::span<Sample> chunk, int64_t blockFrames,
                  const AudioFormat& format) {
  const int64_t frames = static_cast<int64_t>(chunk.size()) / format.channels;
  for (int64_t done = 0; done < frames; done += blockFrames) {
    StopIfInterrupted();
    const int64_t blockLength = std::min(blockFrames, frames - done);
    filter(chunk.data() + done * format.channels, static_cast<int32_t>(blockLength));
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

  template <typename Sample>
  int64_t Read(Sample* samples, int64_t frames) {
    const int64_t got = reader.Read(samples, frames);
    stats.inputFullScale += CountFullScale({samples, static_cast<size_t>(got * channels)});
    return got;
  }
  template <typename Sample>
  void Write(const Sample* samples, int64_t frames) {
    stats.outputFullScale += CountFullScale({samples, static_cast<size_t>(frames * channels)});
    writer.Write(samples, frames);
    bytesSinceWriteback += frames * channels * static_cast<int64_t>(sizeof(Sample));
    if (bytesSinceWriteback >= kWritebackStrideBytes) {
      bytesSinceWriteback = 0;
      writer.StartWriteback();
    }
  }
};

// The file is read and written a chunk of whole buffers at a time, and each
// buffer of the chunk goes to process in turn: the module sees the same
// buffers as with one read per buffer, for a fraction of the calls.
template <typename Sample, typename Filter>
RunStats FilterFile(const Filter& filter, AudioReader& reader, AudioWriter& writer,
                    const ProcessRequest& request) {
  const AudioFormat format = reader.format();
  RunStats stats;
  ProgressBar progress(request.showProgress, format.frames, request.input.filename().string());
  const int64_t frameBytes = format.channels * static_cast<int64_t>(sizeof(Sample));
  const int64_t blocksPerChunk =
      std::max<int64_t>(1, kChunkBytes / (request.blockFrames * frameBytes));
  CountingEnds ends{reader, writer, stats, format.channels};
  // Ends here, before the reader and the writer it drives.
  BasicChunkPipeline<Sample> pipeline(
      [&](Sample* samples, int64_t frames) { return ends.Read(samples, frames); },
      [&](const Sample* samples, int64_t frames) { ends.Write(samples, frames); },
      format.channels, blocksPerChunk * request.blockFrames);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    StopIfInterrupted();
    const std::span<Sample> chunk = pipeline.Next();
    if (chunk.empty()) break;
    ProcessChunk(filter, chunk, request.blockFrames, format);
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

// The 16-bit path runs the loaded library's process; the 24-bit path the
// engine built in, at the settings the library's init loaded from the run's
// store.
RunStats FilterAtBits(int32_t bits, EngineLevels levels, plugin::DSPModule& module,
                      AudioReader& reader, AudioWriter& writer, const ProcessRequest& request) {
  const AudioFormat format = reader.format();
  if (bits == kBitsPerSample) {
    return FilterFile<int16_t>(
        [&](int16_t* samples, int32_t frames) {
          module.process(samples, frames, format.channels, kBitsPerSample, format.sampleRate);
        },
        reader, writer, request);
  }
  BuiltInEngine engine(request.moduleIndex, LoadedParameters(), levels);
  return FilterFile<int32_t>(
      [&](int32_t* samples, int32_t frames) {
        engine.Process(samples, frames, format.channels, format.sampleRate);
      },
      reader, writer, request);
}

// 24-bit PCM, or IN's float type where OUT's type holds it.
OutputEncoding EncodingFor(int32_t bits, SampleResolution resolution) {
  if (bits == kBitsPerSample) return OutputEncoding::kPcm16;
  if (resolution == SampleResolution::kFloat) return OutputEncoding::kFloat;
  if (resolution == SampleResolution::kDouble) return OutputEncoding::kDouble;
  return OutputEncoding::kPcm24;
}

// IN's resolution when the run keeps fewer bits than it has; else empty.
std::string Reduction(int32_t bits, SampleResolution resolution) {
  const bool wider = resolution != SampleResolution::kSixteenOrLess;
  if (!wider || (bits == kWideBits && resolution == SampleResolution::kPcm24)) return {};
  return ResolutionName(resolution);
}

}  // namespace

int32_t RunBits(const ProcessRequest& request, SampleResolution resolution) {
  if (request.bits == kWideBits && request.pluginChosen) {
    throw UsageError(
        "--bits 24: a library loaded with --plugin filters 16-bit audio only, through the "
        "player's interface; the 24-bit path is the engine built into this program (leave out "
        "--plugin, or give --bits 16)");
  }
  if (request.bits != 0) return request.bits;
  const bool wider = resolution != SampleResolution::kSixteenOrLess;
  return wider && !request.pluginChosen ? kWideBits : kBitsPerSample;
}

RunStats ProcessFile(const PluginLibrary& library, const ProcessRequest& request) {
  plugin::DSPModule& module = ModuleToRun(library, request);
  const OutputType& outputType = ChooseOutputType(request.output, request.outputType);
  const std::filesystem::path input =
      IsStandardStream(request.input) ? SpoolStandardInput() : request.input;
  AudioReader reader(input);
  const AudioFormat format = reader.format();
  const int32_t bits = RunBits(request, format.resolution);
  CheckRunFits(request, format, bits);
  const OutputEncoding encoding = EncodingFor(bits, format.resolution);
  // Refuses a type that cannot hold the input before anything else is said.
  AudioWriter writer(request.output, outputType, format.sampleRate, format.channels,
                     request.force, encoding);
  writer.KeepChannelMap(reader.channelMap());
  // A float input enters the 24-bit path with its levels above full scale,
  // as the plug-ins take it in a float chain, so a cut brings them back in
  // range rather than clipping them on the way in; a float output keeps y
  // whole, an integer one saturates.
  const bool headroom = bits == kWideBits && StoresFloats(outputType, encoding);
  if (bits == kWideBits) reader.KeepHeadroom();
  if (format.channels > kMostFilteredChannels) {
    Warn(request.input.string() + ": " + std::to_string(format.channels) +
         " channels; the effects filter mono and stereo only, so it passes through untouched");
  }
  // Without a store to save to, say so before the work rather than after.
  if (request.save) RequireUserStorePath("--save");
  RegistryOverlay overlay(request.overrides, request.save);
  StartModule(library, module, request, format);

  RunStats stats = FilterAtBits(
      bits, headroom ? EngineLevels::kHeadroom : EngineLevels::kLimited, module, reader, writer,
      request);
  stats.bits = bits;
  stats.headroom = headroom;
  stats.reducedFrom = Reduction(bits, format.resolution);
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
