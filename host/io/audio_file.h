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

// Audio files through libsndfile, as interleaved signed 16-bit samples for
// the library's path, or 24-bit ones (held in 32 bits) for the engine's
// 24-bit path. Every failure is a HostError naming the file.

namespace sonquet::host {

// How finely a file's samples are stored, which chooses the path a run
// takes by default. Lossy streams count as 16 bits: they carry no depth of
// their own, and have always been read at 16.
enum class SampleResolution { kSixteenOrLess, kPcm24, kPcm32, kFloat, kDouble };

// "24-bit", "32-bit", "float", "double", "16-bit" for messages.
std::string ResolutionName(SampleResolution resolution);

struct AudioFormat {
  int64_t frames = 0;  // as the file header says; 0 when unknown
  int32_t sampleRate = 0;
  int32_t channels = 0;
  SampleResolution resolution = SampleResolution::kSixteenOrLess;
};

// Decodes any file libsndfile reads (WAV, FLAC, Ogg, MP3, ...). To 16 bits,
// a wider sample (24-bit, 32-bit, float, double) is rounded to nearest,
// halves to even, clamped to full scale (sonquet/adapters/pcm16.h); to 24
// bits, every sample is rounded (sonquet/adapters/pcm24.h), so a 24-bit one
// comes as itself and a 16-bit one as s x 256, and clamped to full scale
// unless KeepHeadroom was called (the 24-bit path does, for float inputs).
class AudioReader {
 public:
  explicit AudioReader(const std::filesystem::path& path);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  const AudioFormat& format() const { return format_; }
  // Each channel's position (SF_CHANNEL_MAP_*); empty when the file states none.
  const std::vector<int>& channelMap() const { return channelMap_; }
  // From here on, 24-bit reads keep a float sample's level above full scale,
  // up to +24 dBFS (Pcm24FromRealWithHeadroom), as a float chain hands it
  // to the engine.
  void KeepHeadroom() { headroom_ = true; }
  // Fills up to `frames` frames; returns how many, 0 at the end.
  int64_t Read(int16_t* samples, int64_t frames);
  int64_t Read(int32_t* samples, int64_t frames);
  // Once read to the end: a warning (for Warn) when the file holds less
  // than its header promised (naming both frame counts), an Ogg stream
  // stops before its last page or a stream stops decoding part way;
  // otherwise empty.
  std::string ShortfallWarning() const;

 private:
  std::filesystem::path path_;
  std::unique_ptr<HeaderPatchedFile> patched_;  // outlives file_ when set
  SNDFILE* file_ = nullptr;
  AudioFormat format_;
  bool headroom_ = false;
  // Wide samples are read as doubles (exact) and rounded here.
  std::vector<double> floatBuffer_;
  // Converts what sf_readf_double gave, in pieces of floatBuffer_'s size.
  template <typename Sample, typename Convert>
  int64_t ReadConverted(Sample* samples, int64_t frames, Convert convert);
  // Counts what a read gave; a decoding error after some frames ends the
  // stream instead of the run.
  int64_t Counted(int64_t got);
  StatedLength stated_;
  int64_t framesRead_ = 0;
  bool broken_ = false;  // stopped decoding part way
  std::vector<int> channelMap_;
};

// True when both names reach the same file (hard links and symlinks too).
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Reads a whole file (tests and the demo compare outputs this way).
struct AudioData {
  AudioFormat format;
  std::vector<int16_t> samples;
};
AudioData ReadAudioFile(const std::filesystem::path& path);
// At 24 bits, for the tests of the 24-bit path.
struct AudioData24 {
  AudioFormat format;
  std::vector<int32_t> samples;
};
AudioData24 ReadAudioFile24(const std::filesystem::path& path);
void WriteAudioFile(const std::filesystem::path& path, const AudioData& data);

}  // namespace sonquet::host
