#pragma once
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/audio_writer.h"
#include "io/header_patched_file.h"
#include "io/stated_length.h"

// Audio files through libsndfile, always as interleaved signed 16-bit
// samples: the library filters 16-bit PCM, so the host reads and writes
// nothing wider. Every failure is a HostError naming the file.

namespace sonquet::host {

struct AudioFormat {
  int64_t frames = 0;  // as the file header says; 0 when unknown
  int32_t sampleRate = 0;
  int32_t channels = 0;
};

// Decodes any file libsndfile reads (WAV, FLAC, Ogg, MP3, ...). Float and
// double samples are converted at full scale (sonquet/adapters/pcm16.h).
class AudioReader {
 public:
  explicit AudioReader(const std::filesystem::path& path);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  const AudioFormat& format() const { return format_; }
  // Fills up to `frames` frames; returns how many, 0 at the end.
  int64_t Read(int16_t* samples, int64_t frames);
  // Once read to the end: a warning (for Warn) when the file holds less
  // than its header promised (naming both frame counts) or an Ogg stream
  // stops before its last page; otherwise empty.
  std::string ShortfallWarning() const;

 private:
  std::filesystem::path path_;
  std::unique_ptr<HeaderPatchedFile> patched_;  // outlives file_ when set
  SNDFILE* file_ = nullptr;
  AudioFormat format_;
  // libsndfile scales floats to 16 bits only by the file's own peak (or
  // not at all), so those are read as doubles and converted here.
  bool floatSamples_ = false;
  std::vector<double> floatBuffer_;
  StatedLength stated_;
  int64_t framesRead_ = 0;
};

// True when both names reach the same file (hard links and symlinks too).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Reads a whole file (tests and the demo compare outputs this way).
struct AudioData {
  AudioFormat format;
  std::vector<int16_t> samples;
};
AudioData ReadAudioFile(const std::filesystem::path& path);
void WriteAudioFile(const std::filesystem::path& path, const AudioData& data);

}  // namespace sonquet::host
