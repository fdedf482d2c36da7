/*
 * Runs a Variable Filters call in two steps. DesignIfChanged redesigns when another module
 * designed last or when any parameter or the rate differs, and it records what it designed from.
 * WithKernelOf then turns the stored type into a compile-time kernel once per call, and the 16- or
 * 24-bit frame filter runs with that kernel. VariableFiltersFilters24 uses the same mapping
 * without touching a state.
 */
#include "sonquet/dsp/variable_filters.h"

#include <type_traits>

#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/kernel.h"
#include "sonquet/dsp/stored_design.h"

namespace sonquet::dsp {

namespace {

// Compared as doubles, except that NaN matches NaN: an unchanging NaN q must
// not redesign, and so restart the histories, on every call.
bool SameQ(double a, double b) { return a == b || (a != a && b != b); }

bool NeedsFilterDesign(const BiquadState& state, const VariableFiltersParams& params,
                       int32_t sampleRate) {
  // Every recorded parameter is compared. A change in any of them, even the frequency of the
  // preamp, which ignores it, redesigns the filter and may restart the histories.
  return state.designOwner != DesignOwner::kVariableFilters || state.lastSampleRate != sampleRate ||
         state.lastFrequency != params.frequencyHz || state.lastGain != params.gainDb ||
         state.lastType != params.type || !SameQ(state.lastQ, params.q);
}

// Wraps a Kernel value in a type, so a generic lambda can read it back as decltype(kernel)::value,
// a template argument.
template <Kernel k>
using KernelConstant = std::integral_constant<Kernel, k>;

// Calls `filter` with the kernel of a type, as a constant: chosen once per call.
template <class Filter>
auto WithKernelOf(int32_t type, const Filter& filter) {
  // Same mapping as VisitVariableFilterKernel. Any value outside these cases reaches kSilence.
  switch (static_cast<FilterType>(type)) {
    case FilterType::kGlobalPreamp:
      return filter(KernelConstant<Kernel::kLevel>{});
    case FilterType::kLowpass:
    case FilterType::kHighpass:
    case FilterType::kNotch:
      return filter(KernelConstant<Kernel::kSymmetric>{});
    case FilterType::kBandpass:
      return filter(KernelConstant<Kernel::kBandpass>{});
    case FilterType::kLowshelf:
    case FilterType::kHighshelf:
      return filter(KernelConstant<Kernel::kFiveTerm>{});
    case FilterType::kPeaking:
      return filter(KernelConstant<Kernel::kPeaking>{});
  }
  return filter(KernelConstant<Kernel::kSilence>{});
}

// Designed before the format gate, as for Bass Boost.
void DesignIfChanged(BiquadState& state, const VariableFiltersParams& params,
                     int32_t sampleRate) {
  if (!NeedsFilterDesign(state, params, sampleRate)) return;
  state.designOwner = DesignOwner::kVariableFilters;
  state.lastSampleRate = sampleRate;
  state.lastFrequency = params.frequencyHz;
  state.lastGain = params.gainDb;
  state.lastType = params.type;
  // NeedsFilterDesign compares against this raw q, so a q below the floor that stays unchanged
  // does not redesign on every call.
  state.lastQ = params.q;  // as read, before the floor
  StoreDesign(state, DesignVariableFilter(static_cast<FilterType>(params.type), sampleRate,
                                          params.frequencyHz, params.gainDb, DesignQ(params.q)));
}

}  // namespace

int32_t VariableFiltersProcess(BiquadState& state, const VariableFiltersParams& params,
                               int16_t* samples, int32_t frameCount, int32_t channelCount,
                               int32_t bitsPerSample, int32_t sampleRate) {
  DesignIfChanged(state, params, sampleRate);
  // After DesignIfChanged, lastType always equals params.type, so the kernel and the stored words
  // come from the same type.
  return WithKernelOf(state.lastType, [&](auto kernel) {
    return FilterInterleaved<decltype(kernel)::value>(state, samples, frameCount, channelCount,
                                                      bitsPerSample);
  });
}

int32_t VariableFiltersProcess24(BiquadState& state, const VariableFiltersParams& params,
                                 int32_t* samples, int32_t frameCount, int32_t channelCount,
                                 int32_t sampleRate) {
  DesignIfChanged(state, params, sampleRate);
  return WithKernelOf(state.lastType, [&](auto kernel) {
    return FilterFrames<decltype(kernel)::value, Pcm24>(state, samples, frameCount, channelCount);
  });
}

// Reads no state: the caller supplies the type and the error shaping that DeriveRecursion derived
// for its design.
Filters24 VariableFiltersFilters24(int32_t type, ErrorShaping shaping) {
  return WithKernelOf(type, [shaping](auto kernel) {
    return Filters24Of<decltype(kernel)::value>(shaping);
  });
}

}  // namespace sonquet::dsp
