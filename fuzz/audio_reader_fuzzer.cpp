// Decodes any file as `process` would read IN: the host's AudioReader over
// libsndfile, read to the end in small blocks, 16-bit or 24-bit as IN's
// resolution chooses. A decoding failure is a
// HostError, the expected answer to a bad file; anything else is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/host_error.h"
#include "io/audio_file.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sonquet-audio-fuzz-" +
           std::to_string(getpid());
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FILE* file = std::fopen(InputPath().c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  try {
    sonquet::host::AudioReader reader(InputPath());
    // The reader refuses files without channels; libsndfile allows 1024.
    constexpr int64_t kBlockFrames = 64;
    const auto samples = static_cast<size_t>(kBlockFrames * reader.format().channels);
    // At the width process reads it at by default.
    if (reader.format().resolution == sonquet::host::SampleResolution::kSixteenOrLess) {
      std::vector<int16_t> block(samples);
      while (reader.Read(block.data(), kBlockFrames) > 0) {
      }
    } else {
      std::vector<int32_t> block(samples);
      while (reader.Read(block.data(), kBlockFrames) > 0) {
      }
    }
    (void)reader.ShortfallWarning();
  } catch (const sonquet::host::HostError&) {
  }
  std::remove(InputPath().c_str());
  return 0;
}
