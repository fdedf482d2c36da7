#pragma once
#include <cstdint>

#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/variable_filters.h"

// The 24-bit path of the engine built into this program. The player's
// interface carries 16-bit buffers only, so the host runs this path itself,
// at the settings the loaded library's init loads (LoadedParameters): the
// same kernel, fed the 24-bit sample rather than s x 256 and giving y
// before the floor to 16 bits.

namespace sonquet::host {

// What the path writes: y limited to 24 bits, which an integer output holds;
// or, for a float output, y whole from inputs up to +24 dBFS, as the
// plug-ins give a float chain (dsp::Headroom24).
enum class EngineLevels { kLimited, kHeadroom };

class BuiltInEngine {
 public:
  // `params` as LoadedParameters gives them; Bass Boost uses the frequency
  // and gain only.
  BuiltInEngine(int32_t moduleIndex, const dsp::VariableFiltersParams& params,
                EngineLevels levels = EngineLevels::kLimited);

  // Filters interleaved 24-bit frames in place (|s| < 2^23 in, y limited to
  // -2^23..2^23 - 1 out; with kHeadroom, |s| <= 2^27 in, y whole out), as
  // the module's process filters 16-bit ones: mono and stereo only, a
  // design that cannot be stable passing through.
  void Process(int32_t* samples, int32_t frames, int32_t channels, int32_t sampleRate);

 private:
  int32_t moduleIndex_;
  dsp::VariableFiltersParams params_;
  EngineLevels levels_;
  dsp::BiquadState state_;
};

}  // namespace sonquet::host
