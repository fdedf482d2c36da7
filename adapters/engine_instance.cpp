#include "sonquet/adapters/engine_instance.h"

#include <algorithm>

#include "sonquet/adapters/pcm16.h"
#include "sonquet/adapters/pcm24.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/variable_filters.h"

namespace sonquet::adapters {

EngineInstance::EngineInstance(Effect effect, int32_t channelCount, int32_t sampleRate)
    : effect_(effect),
      channelCount_(std::clamp(channelCount, 1, dsp::kMaxChannels)),
      sampleRate_(sampleRate),
      settings_(DefaultSettings()) {
  state_.restartHistoriesOnRedesign = false;
}

void EngineInstance::Run(const float* const* inputs, float* const* outputs, uint32_t frameCount) {
  uint32_t done = 0;
  while (done < frameCount) {
    const uint32_t remaining = frameCount - done;
    const int32_t frames = remaining < static_cast<uint32_t>(dsp::kBlockFrames)
                               ? static_cast<int32_t>(remaining)
                               : dsp::kBlockFrames;
    // Every input of the block is read before any output is written: an
    // output may share its buffer with an input. One loop per layout, so
    // each runs without a channel count to look up and vectorises.
    if (channelCount_ == 1) {
      const float* in = inputs[0] + done;
      for (int32_t f = 0; f < frames; ++f) block_[f] = PcmFromReal<24>(in[f]);
      ProcessBlock(frames);
      float* out = outputs[0] + done;
      for (int32_t f = 0; f < frames; ++f) out[f] = FloatFromPcm24(block_[f]);
    } else {
      const float* left = inputs[0] + done;
      const float* right = inputs[1] + done;
      for (int32_t f = 0; f < frames; ++f) {
        block_[2 * f] = PcmFromReal<24>(left[f]);
        block_[2 * f + 1] = PcmFromReal<24>(right[f]);
      }
      ProcessBlock(frames);
      float* outLeft = outputs[0] + done;
      float* outRight = outputs[1] + done;
      for (int32_t f = 0; f < frames; ++f) {
        outLeft[f] = FloatFromPcm24(block_[2 * f]);
        outRight[f] = FloatFromPcm24(block_[2 * f + 1]);
      }
    }
    done += static_cast<uint32_t>(frames);
  }
}

void EngineInstance::ProcessBlock(int32_t frameCount) {
  switch (effect_) {
    case Effect::kBassBoost:
      dsp::BassBoostProcess24(state_, {settings_.frequencyHz, settings_.gainDb}, block_,
                              frameCount, channelCount_, sampleRate_);
      break;
    case Effect::kVariableFilters:
      dsp::VariableFiltersProcess24(
          state_, {settings_.frequencyHz, settings_.gainDb, settings_.type, settings_.q}, block_,
          frameCount, channelCount_, sampleRate_);
      break;
  }
}

}  // namespace sonquet::adapters
