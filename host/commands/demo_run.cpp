/*
 * Runs the demo. It chooses a folder, writes a generated clip, prints the stored settings, then
 * runs the clip through each of the library's modules with ProcessFile, printing a summary and any
 * clipping warning for each. MadeFolder owns a folder the demo created. Its destructor removes the
 * folder and its contents unless Keep was called, so an exception from any step undoes it. A
 * folder the user names that is not writable by everyone is created if needed and is never
 * removed.
 */
#include "commands/demo_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/host_error.h"
#include "commands/process_run.h"
#include "io/audio_file.h"
#include "io/signal_generator.h"
#include "store/parameters.h"
#include "store/stored_parameters.h"

namespace sonquet::host {
namespace {

// A new folder only this user may enter, named by mkdtemp in `parent`.
std::filesystem::path FreshFolder(const std::filesystem::path& parent) {
  // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed; the folder is
  // created with mode 0700.
  std::string pattern = (parent / "sonquet-demo-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw RuntimeFailure(parent.string() + ": cannot create a folder: " + std::strerror(errno));
  }
  return pattern;
}

// stat follows symlinks. A missing path or a non-directory gives false and goes on to
// create_directories. Only write permission for others counts; a group-writable folder does not.
bool AnyoneMayWrite(const std::filesystem::path& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         (info.st_mode & S_IWOTH) != 0;
}

// The folder the demo made, removed with what it holds unless the demo
// completes: nothing but the demo's own files can be in it.
class MadeFolder {
 public:
  MadeFolder() = default;
  // The error_code overload does not throw, which matters since the destructor may run while an
  // exception unwinds.
  ~MadeFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  MadeFolder(const MadeFolder&) = delete;
  MadeFolder& operator=(const MadeFolder&) = delete;

  const std::filesystem::path& Make(const std::filesystem::path& parent) {
    folder_ = FreshFolder(parent);
    return folder_;
  }
  // With the path cleared, the destructor has nothing to remove.
  void Keep() { folder_.clear(); }

 private:
  std::filesystem::path folder_;
};

}  // namespace

void RunDemo(const PluginLibrary& library, const std::filesystem::path& outDir, bool showProgress) {
  MadeFolder made;
  std::filesystem::path folder = outDir;
  if (outDir.empty()) {
    // temp_directory_path follows TMPDIR on POSIX systems.
    folder = made.Make(std::filesystem::temp_directory_path());
  } else if (AnyoneMayWrite(outDir)) {
    folder = made.Make(outDir);
    std::printf("%s is writable by everyone: the demo writes into a new folder of its own, %s\n",
                outDir.string().c_str(), folder.string().c_str());
  } else {
    std::error_code error;
    // An existing folder is not an error for create_directories.
    std::filesystem::create_directories(outDir, error);
    if (error) throw RuntimeFailure(outDir.string() + ": cannot create: " + error.message());
  }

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

  // If ProcessFile throws for any module, the exception leaves the loop, and a made folder goes
  // with every output written so far.
  for (const ModuleEntry& module : library.Modules()) {
    ProcessRequest request;
    request.input = clip;
    request.output = folder / ("demo-" + module.name + ".wav");
    request.moduleIndex = module.index;
    request.showProgress = showProgress;
    const RunStats stats = ProcessFile(library, request);
    std::printf("%-20s %s\n", module.description.c_str(), request.output.string().c_str());
    std::printf("  %s\n", FormatSummary(stats).c_str());
    if (const std::string warning = ClippingWarning(stats); !warning.empty()) {
      std::printf("  warning: %s\n", warning.c_str());
    }
  }
  // Keep is called only after every module has finished, so a failure anywhere keeps nothing.
  made.Keep();
  std::printf("outputs in %s\n", folder.string().c_str());
}

}  // namespace sonquet::host
