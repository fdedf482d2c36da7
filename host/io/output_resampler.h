#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// Changes a run's rate for a type that cannot hold the input's, after the
// filtering: libsoxr at its very-high quality (28-bit, linear phase, so the
// output lines up with the input), as ffmpeg does for such a type. The
// output is float, 1.0 full scale: the encoder gets it without rounding.

struct soxr;

namespace sonquet::host {

class OutputResampler {
 public:
  // Called with each piece of output, interleaved; frames per channel.
  using Emit = std::function<void(const float* samples, int64_t frames)>;

  // Input 16-bit samples, or floats (1.0 full scale) when `floatInput`.
  OutputResampler(int32_t inputRate, int32_t outputRate, int32_t channels,
                  bool floatInput = false);
  ~OutputResampler();
  OutputResampler(const OutputResampler&) = delete;
  OutputResampler& operator=(const OutputResampler&) = delete;

  // Takes interleaved input frames and emits the output they complete.
  void Process(const int16_t* samples, int64_t frames, const Emit& emit);
  void Process(const float* samples, int64_t frames, const Emit& emit);
  // At the end of the input: emits what the filter still holds.
  void Flush(const Emit& emit);

 private:
  void ProcessBytes(const unsigned char* samples, size_t sampleBytes, int64_t frames,
                    const Emit& emit);

  soxr* resampler_ = nullptr;
  int32_t channels_;
  std::vector<float> output_;  // one piece at a time, so memory stays bounded
};

}  // namespace sonquet::host
