#include "sonquet/adapters/engine_instance.h"

#include <algorithm>

#include "default_floating_point.h"
#include "sonquet/adapters/pcm16.h"
#include "sonquet/adapters/pcm24.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/float_pcm24.h"
#include "sonquet/dsp/variable_filters.h"

namespace sonquet::adapters {

EngineInstance::EngineInstance(Effect effect, int32_t channelCount, int32_t sampleRate,
                               const EffectSettings& settings)
    : effect_(effect),
      channelCount_(std::clamp(channelCount, 1, dsp::kMaxChannels)),
      sampleRate_(sampleRate) {
  state_.restartHistoriesOnRedesign = false;
  SetSettings(settings);
}

void EngineInstance::SetSettings(const EffectSettings& settings) {
  const DefaultFloatingPoint scope;
  settings_ = settings;
  // Designs, and filters nothing; each run then filters without the design
  // check or the kernel's choice, which a run of one frame would pay in full.
  switch (effect_) {
    case Effect::kBassBoost:
      dsp::BassBoostProcess24(state_, {settings_.frequencyHz, settings_.gainDb}, block_, 0,
                              channelCount_, sampleRate_);
      filters_ = dsp::BassBoostFilters24(state_.errorShaping);
      break;
    case Effect::kVariableFilters:
      dsp::VariableFiltersProcess24(
          state_, {settings_.frequencyHz, settings_.gainDb, settings_.type, settings_.q}, block_, 0,
          channelCount_, sampleRate_);
      filters_ = dsp::VariableFiltersFilters24(settings_.type, state_.errorShaping);
      break;
  }
}

void EngineInstance::RunBlocks(const float* const* inputs, float* const* outputs,
                               uint32_t frameCount) {
  if (frameCount <= static_cast<uint32_t>(dsp::kBlockFrames)) {  // as hosts mostly call
    RunBlock(inputs, outputs, static_cast<int32_t>(frameCount));
    return;
  }
  for (uint32_t done = 0; done < frameCount;) {
    const uint32_t remaining = frameCount - done;
    const int32_t frames = remaining < static_cast<uint32_t>(dsp::kBlockFrames)
                               ? static_cast<int32_t>(remaining)
                               : dsp::kBlockFrames;
    const float* in[dsp::kMaxChannels] = {inputs[0] + done, nullptr};
    float* out[dsp::kMaxChannels] = {outputs[0] + done, nullptr};
    if (channelCount_ == 2) {
      in[1] = inputs[1] + done;
      out[1] = outputs[1] + done;
    }
    RunBlock(in, out, frames);
    done += static_cast<uint32_t>(frames);
  }
}

namespace {

// Pcm24FromRealWithHeadroom, by the block conversions' SSE2 steps where the
// target has them: no branch, which a frame would pay in mispredictions on
// noise.
int32_t Pcm24FromOneFloat(float sample) {
#if defined(__SSE2__)
  return _mm_cvtsi128_si32(dsp::Pcm24FromFourFloats(_mm_set_ss(sample)));
#else
  return Pcm24FromRealWithHeadroom(sample);
#endif
}

}  // namespace

void EngineInstance::RunFrame(const float* const* inputs, float* const* outputs) {
  if (channelCount_ == 1) {
    int32_t sample = Pcm24FromOneFloat(inputs[0][0]);
    filters_.frame[0](state_, &sample);
    outputs[0][0] = FloatFromPcm24(sample);
    return;
  }
  int32_t frame[2] = {Pcm24FromOneFloat(inputs[0][0]), Pcm24FromOneFloat(inputs[1][0])};
  filters_.frame[1](state_, frame);
  outputs[0][0] = FloatFromPcm24(frame[0]);
  outputs[1][0] = FloatFromPcm24(frame[1]);
}

void EngineInstance::RunBlock(const float* const* inputs, float* const* outputs,
                              int32_t frameCount) {
  // Every input of the block is read before any output is written: an
  // output may share its buffer with an input. The pass converts the floats
  // itself where it can (beside its recursion), and short blocks, and targets
  // without it, convert around it.
  if (filters_.floats[channelCount_ - 1](state_, inputs, outputs, frameCount)) return;
  Pcm24FromFloats(inputs, channelCount_, block_, frameCount);
  filters_.frames(state_, block_, frameCount, channelCount_);
  FloatsFromPcm24(block_, channelCount_, outputs, frameCount);
}

}  // namespace sonquet::adapters
