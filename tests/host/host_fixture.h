#pragma once
// A temporary settings store and a work folder per test, with helpers to
// make clips and to look at what a run left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host_runner.h"
#include "io/audio_file.h"
#include "io/signal_generator.h"
#include "temp_registry.h"

namespace sonquet::test {

class HostTest : public ::testing::Test {
 protected:
  HostTest() : work_(registry_.path().parent_path() / "work") {
    std::filesystem::create_directories(work_);
  }

  const std::filesystem::path& work() const { return work_; }
  std::filesystem::path store() const { return registry_.path(); }
  std::string At(const std::string& name) const { return (work_ / name).string(); }

  HostRun Run(const std::vector<std::string>& args,
              const std::filesystem::path& input = "/dev/null") {
    return RunHost(args, registry_.path().parent_path() / ("logs-" + std::to_string(runs_++)),
                   input);
  }

  // A short generated clip written as 16-bit WAV (or what the name says).
  host::AudioData WriteClip(const std::string& name, int32_t channels = 2, double seconds = 0.25,
                            host::SignalKind kind = host::SignalKind::kDemo,
                            double peakDbfs = -20.0) {
    host::SignalOptions options;
    options.channels = channels;
    options.seconds = seconds;
    options.peakDbfs = peakDbfs;
    host::AudioData data;
    data.format = {0, options.sampleRate, channels};
    data.samples = host::GenerateSignal(kind, options);
    data.format.frames = static_cast<int64_t>(data.samples.size()) / channels;
    host::WriteAudioFile(work_ / name, data);
    return data;
  }

  // Every name in the work folder, hidden temporary files included.
  std::set<std::string> WorkFiles() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

 private:
  TempRegistry registry_;
  std::filesystem::path work_;
  int runs_ = 0;
};

}  // namespace sonquet::test
