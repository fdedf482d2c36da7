#pragma once
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/output_resampler.h"
#include "io/output_target.h"
#include "io/output_types.h"

namespace sonquet::host {

// What libsndfile's writes reach: the target's descriptor, with the first
// failed write kept, since some encoders drop the write's result and
// sf_close reports success over a truncated file.
struct OutputSink {
  int fd = -1;
  bool direct = false;    // written in order; seeking only to where it is
  sf_count_t position = 0;  // bytes written, when direct
  int error = 0;            // errno of the first failed write
  std::string header;       // a stream's header, not yet written
  std::string start;        // the file's first bytes as last written, when not direct
};

// Encodes 16-bit samples, or the 24-bit path's, into OUT (see OutputTarget
// for how the bytes get there), as `encoding` says (output_types.h). Direct
// targets get the streamable types only: WAV and AU with an unknown length
// in their headers, or raw samples. A type that cannot hold
// the samples' rate or channels is refused before OUT is opened; one that
// resamples them gets them at its own rate.
class AudioWriter {
 public:
  AudioWriter(const std::filesystem::path& destination, const OutputType& type,
              int32_t sampleRate, int32_t channels, bool force = false,
              OutputEncoding encoding = OutputEncoding::kPcm16);
  // The type OUT's extension names.
  AudioWriter(const std::filesystem::path& destination, int32_t sampleRate, int32_t channels);
  ~AudioWriter();
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;

  // Hz: the samples' rate, or the one the type resamples them to.
  int32_t writtenSampleRate() const { return writtenSampleRate_; }

  // The write for the writer's encoding: 16-bit samples for kPcm16, 24-bit
  // ones for the others (|s| <= 2^23; any int32 where the type stores
  // floats, StoresFloats, which carry levels above full scale).
  void Write(const int16_t* samples, int64_t frames);
  void Write(const int32_t* samples, int64_t frames);
  // Before the first Write: each channel's position (SF_CHANNEL_MAP_*), kept
  // where the type holds one (WAV's channel mask).
  void KeepChannelMap(const std::vector<int>& map);
  // Starts the system's write-out of what has been written so far, without
  // waiting for it. Advisory: it changes nothing the file system promises.
  void StartWriteback();
  void Commit();

 private:
  [[noreturn]] void ThrowWriteFailure(const std::string& what) const;
  // False when the encoder took fewer frames than it was given.
  bool Encode(const int16_t* samples, int64_t frames);
  bool EncodeFloat(const float* samples, int64_t frames);
  bool Encode24(const int32_t* samples, int64_t frames);
  void CheckEncoded(bool encoded);
  // A WAV file is written as RF64, and made plain RIFF once closed if its
  // sizes fit a RIFF header.
  void FitRiffWhenSmall();
  bool IsWav() const { return type_.name == "wav"; }

  // Checked before the target is opened, so declared before it.
  const OutputType& type_;
  int32_t channels_;
  int32_t writtenSampleRate_;
  OutputTarget target_;
  std::unique_ptr<OutputResampler> resampler_;  // when the rate changes
  OutputSink sink_;
  SNDFILE* file_ = nullptr;
  int64_t frames_ = 0;  // written so far
  OutputEncoding encoding_;
  std::vector<int32_t> wide_;  // samples as 32-bit, for encoders that need them
  std::vector<float> floats_;  // 24-bit samples as floats
  std::vector<double> doubles_;  // and as doubles, for double files
};

}  // namespace sonquet::host
