/*
 * Runs the demo. It writes a generated clip, then prints the stored settings (or their defaults)
 * that every module will use. It then passes the clip through ProcessFile once for each module and
 * prints each output path with its summary and any clipping warning. The requests leave `save`
 * false, so no run writes to the store.
 */
#include "demo_run.h"

#include <cstdio>

#include "audio_file.h"
#include "host_error.h"
#include "parameters.h"
#include "process_run.h"
#include "signal_generator.h"
#include "stored_parameters.h"

namespace sonquet::host {

void RunDemo(const PluginLibrary& library, const std::filesystem::path& folder, bool showProgress) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // A folder that cannot be created stops the demo before any file is written.
  if (error) throw RuntimeFailure(folder.string() + ": cannot create: " + error.message());

  const SignalOptions options;  // 4 s of 44.1 kHz stereo, peak -20 dBFS
  const std::filesystem::path clip = folder / "demo.wav";
  AudioData data;
  data.format = {0, options.sampleRate, options.channels};
  data.samples = GenerateSignal(SignalKind::kDemo, options);
  WriteAudioFile(clip, data);
  std::printf("demo clip            %s\n", clip.string().c_str());

  std::printf("settings from        %s\n", UserStorePath().string().c_str());
  const ParameterSet stored = ReadStoredParameters();
  for (const settings::SettingInfo& info : settings::kSettings) {
    std::printf("  %-18s %s\n", SettingName(info.setting).c_str(),
                DescribeStored(info.setting, stored[info.setting].value_or(info.defaultStored))
                    .c_str());
  }

  for (const ModuleEntry& module : library.Modules()) {
    ProcessRequest request;
    request.input = clip;
    request.output = folder / ("demo-" + module.name + ".wav");
    request.moduleIndex = module.index;
    request.showProgress = showProgress;
    // ProcessFile throws on failure, so one failing module ends the demo and the modules after it
    // do not run.
    const RunStats stats = ProcessFile(library, request);
    std::printf("%-20s %s\n", module.description.c_str(), request.output.string().c_str());
    std::printf("  %s\n", FormatSummary(stats).c_str());
    if (const std::string warning = ClippingWarning(stats); !warning.empty()) {
      std::printf("  %s\n", warning.c_str());
    }
  }
  std::printf("outputs in %s\n", folder.string().c_str());
}

}  // namespace sonquet::host
