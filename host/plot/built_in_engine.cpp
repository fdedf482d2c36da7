/*
 * Runs the built-in module's 24-bit kernels over interleaved frames, choosing Bass Boost or the
 * variable filters by module index and keeping one filter state across calls. In limited mode the
 * kernel filters and limits. In headroom mode the kernel call only refreshes the design, and a
 * separate filter routine then writes unlimited output.
 */
#include "plot/built_in_engine.h"

#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/filter24.h"
#include "sonquet/plugin/dsp_module.h"

namespace sonquet::host {

BuiltInEngine::BuiltInEngine(int32_t moduleIndex, const dsp::VariableFiltersParams& params,
                             EngineLevels levels)
    : moduleIndex_(moduleIndex), params_(params), levels_(levels) {}

void BuiltInEngine::Process(int32_t* samples, int32_t frames, int32_t channels,
                            int32_t sampleRate) {
  const bool bassBoost = moduleIndex_ == plugin::kBassBoostModuleIndex;
  // With no frames, the Process24 calls only design (when the settings or
  // rate changed); the headroom filtering then runs that design.
  const int32_t limitedFrames = levels_ == EngineLevels::kLimited ? frames : 0;
  if (bassBoost) {
    dsp::BassBoostProcess24(state_, {params_.frequencyHz, params_.gainDb}, samples,
                            limitedFrames, channels, sampleRate);
  } else {
    dsp::VariableFiltersProcess24(state_, params_, samples, limitedFrames, channels, sampleRate);
  }
  if (levels_ == EngineLevels::kLimited) return;
  // The routine is chosen from the state's last type and error shaping, which the design call just
  // above has set.
  const dsp::Filters24 filters =
      bassBoost ? dsp::BassBoostFilters24(state_.errorShaping)
                : dsp::VariableFiltersFilters24(state_.lastType, state_.errorShaping);
  filters.frames(state_, samples, frames, channels);
}

}  // namespace sonquet::host
