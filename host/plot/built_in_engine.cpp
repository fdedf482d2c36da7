#include "plot/built_in_engine.h"

#include "sonquet/dsp/bass_boost.h"
#include "sonquet/plugin/dsp_module.h"

namespace sonquet::host {

BuiltInEngine::BuiltInEngine(int32_t moduleIndex, const dsp::VariableFiltersParams& params)
    : moduleIndex_(moduleIndex), params_(params) {}

void BuiltInEngine::Process(int32_t* samples, int32_t frames, int32_t channels,
                            int32_t sampleRate) {
  if (moduleIndex_ == plugin::kBassBoostModuleIndex) {
    dsp::BassBoostProcess24(state_, {params_.frequencyHz, params_.gainDb}, samples, frames,
                            channels, sampleRate);
  } else {
    dsp::VariableFiltersProcess24(state_, params_, samples, frames, channels, sampleRate);
  }
}

}  // namespace sonquet::host
