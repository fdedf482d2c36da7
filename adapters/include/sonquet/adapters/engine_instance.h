#pragma once
#include <cstdint>

#include "sonquet/adapters/effect_settings.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/filter24.h"
#include "sonquet/dsp/kernel.h"

namespace sonquet::adapters {

// One effect running on its own filter state and design cache, on
// non-interleaved float channels. Instances share nothing: any number may
// run at once, each on its own thread. One Run at a time per instance.
class EngineInstance {
 public:
  // channelCount 1 or 2 (others are clamped to that range); sampleRate in Hz,
  // above 0. Designed for `settings` (SetSettings).
  EngineInstance(Effect effect, int32_t channelCount, int32_t sampleRate,
                 const EffectSettings& settings = DefaultSettings());

  // Designs now, when they changed, in the default floating-point
  // environment whatever the caller's, so every thread designs alike.
  void SetSettings(const EffectSettings& settings);
  const EffectSettings& settings() const { return settings_; }
  int32_t channelCount() const { return channelCount_; }

  // Filters frameCount frames: inputs[c] to outputs[c] for each channel,
  // through the engine's 24-bit path with a float chain's headroom
  // (Pcm24FromRealWithHeadroom in, y / 2^23 out, neither limited to full
  // scale). An
  // output may be its own input. A new design keeps the histories of a
  // stable one, so a moved control does not click. Audio thread: no
  // allocation, no lock, no system call.
  void Run(const float* const* inputs, float* const* outputs, uint32_t frameCount) {
    if (frameCount == 1) RunFrame(inputs, outputs);  // hosts that automate every sample
    else RunBlocks(inputs, outputs, frameCount);
  }

 private:
  // Apart, so a frame pays none of the blocks' register saves.
  void RunFrame(const float* const* inputs, float* const* outputs);
  void RunBlocks(const float* const* inputs, float* const* outputs, uint32_t frameCount);
  // At most kBlockFrames frames.
  void RunBlock(const float* const* inputs, float* const* outputs, int32_t frameCount);

  Effect effect_;
  int32_t channelCount_;
  int32_t sampleRate_;  // Hz
  EffectSettings settings_;
  dsp::BiquadState state_;
  dsp::Filters24 filters_{};  // the kernel of settings_, whose design state_ holds
  // Interleaved, channel 0 first within a frame.
  int32_t block_[dsp::kBlockFrames * dsp::kMaxChannels] = {};
};

}  // namespace sonquet::adapters
