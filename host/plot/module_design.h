#pragma once
#include <cstdint>
#include <string>

#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/variable_filters.h"

// The double-precision design a module's process runs, at the settings its
// init loads from the current store: what the host compares the module's
// fixed-point output with, and checks for a recursion that cannot be stable.
// It is the design code built into this program, whatever library --plugin
// loaded.

namespace sonquet::host {

// All four settings as init loads them (stored number, or its default).
dsp::VariableFiltersParams LoadedParameters();

// The design module `moduleIndex` makes at `sampleRate` from `params`, all
// five terms as its kernel runs them (y = b0 x + b1 x1 + b2 x2 - a1 y1 -
// a2 y2); for Bass Boost only the frequency and gain count.
dsp::BiquadDesign DesignOf(int32_t moduleIndex, const dsp::VariableFiltersParams& params,
                           int32_t sampleRate);

// The state module `moduleIndex`'s first process call at `params` and
// `sampleRate` leaves, designed as the module designs: the Q24 words its
// kernel runs, and whether its recursion runs.
dsp::BiquadState DesignedState(int32_t moduleIndex, const dsp::VariableFiltersParams& params,
                               int32_t sampleRate);

// The words of such a state / 2^24, all five terms as the kernel of
// `params.type` (or Bass Boost's) runs them: the transfer function the
// fixed-point output follows, beside DesignOf's.
dsp::BiquadDesign WordsAsRun(int32_t moduleIndex, const dsp::VariableFiltersParams& params,
                             const dsp::BiquadState& state);

// Where a design's response changes fastest: its corner frequency and, for
// a response its Q shapes, the width f0 / Q about it (the -3 dB band of a
// notch, the half-gain band of a peak); 0 for the shelves and the global
// preamp, whose responses change over octaves.
struct DesignCorner {
  double frequencyHz;
  double widthHz;
};
DesignCorner CornerOf(int32_t moduleIndex, const dsp::VariableFiltersParams& params);

// |H(e^jw)| of a design in dB at `frequencyHz`; -inf at an exact zero.
double MagnitudeDb(const dsp::BiquadDesign& design, double frequencyHz, int32_t sampleRate);

// "60 Hz, 15 dB" or "lowpass, 1000 Hz, 0 dB, Q 0.71": the settings the
// module uses, for titles.
std::string DescribeParameters(int32_t moduleIndex, const dsp::VariableFiltersParams& params);

}  // namespace sonquet::host
