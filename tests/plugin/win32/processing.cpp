/*
 * Wraps a module's process callback for the tests. Process passes the whole vector as interleaved
 * 16-bit frames in one call. The response helpers first call RestartHistories, so each measurement
 * starts from cleared filter state.
 */
#include "processing.h"

namespace sonquet::hosttest {

namespace vectors = test::reference;

int32_t Process(const plugin::DSPModule& module, std::vector<int16_t>& samples, int32_t channels,
                int32_t sampleRate) {
  // Integer division drops a trailing partial frame: 5 samples at 2 channels give 2 frames, and
  // the last sample is left unfiltered.
  const auto frames = static_cast<int32_t>(samples.size()) / channels;
  return module.process(samples.data(), frames, channels, 16, sampleRate);
}

void RestartHistories(const plugin::DSPModule& module) {
  constexpr int32_t kOtherRate = 8000;
  // No buffer and zero frames: only the rate change matters, so the next call at the reference
  // rate designs again.
  module.process(nullptr, 0, 1, 16, kOtherRate);
}

std::vector<int16_t> ImpulseResponse(const plugin::DSPModule& module, std::size_t length) {
  RestartHistories(module);
  std::vector<int16_t> samples(length, 0);
  samples[0] = vectors::kImpulseHeight;
  Process(module, samples);
  return samples;
}

uint64_t NoiseChecksum(const plugin::DSPModule& module, int32_t channels) {
  RestartHistories(module);
  std::vector<int16_t> samples(vectors::kNoiseSamples);
  vectors::FillNoise(samples);
  Process(module, samples, channels);
  return vectors::Checksum(samples);
}

}  // namespace sonquet::hosttest
