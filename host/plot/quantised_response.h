#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "plot/module_design.h"
#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/variable_filters.h"

// The Q24 words a module runs are its design truncated, and at extreme
// settings (a low corner at a high rate, a gain the words' range cannot
// hold) the truncation moves the response far from the design, or leaves
// no response at all. The words stay as they are, the player's contract;
// a run says how far they depart, from the exact transfer function of the
// words (|H(e^jw)| with each word / 2^24, in double precision) beside the
// design's. Like the pass-through warning, it comes from the design code
// built into this program.

namespace sonquet::host {

// Where the words' response departs most from the design's.
struct ResponseDeparture {
  double frequencyHz;
  double wordsDb;   // -inf: the words' feed-forward terms are all 0
  double designDb;
  double DepartureDb() const { return wordsDb - designDb; }
};

// The largest departure, either way, of `words` from `design` (both all
// five terms as the kernel runs them) from 20 Hz to the lower of 20 kHz
// and 0.45 of the rate: on 4096 log-spaced points, the corner and points
// about it, where the design lies within `comparedDb` of its peak. The
// first of equal departures. Nothing where no point is compared: a rate
// too low for the band, or a design silent throughout.
std::optional<ResponseDeparture> LargestDeparture(const dsp::BiquadDesign& design,
                                                  const dsp::BiquadDesign& words,
                                                  int32_t sampleRate, const DesignCorner& corner,
                                                  double comparedDb);

// The largest departure of module `moduleIndex`'s words at `params` (as
// LoadedParameters gives them) and `sampleRate`, when it is more than
// 0.5 dB; nothing when the words hold the design that closely, or when
// the module passes the audio through (PassThroughReason). A notch is
// compared outside its -3 dB dip, any other response down to 60 dB below
// its peak.
std::optional<ResponseDeparture> QuantisedResponseDeparture(
    int32_t moduleIndex, const dsp::VariableFiltersParams& params, int32_t sampleRate);

// That departure in a user's words, what it does to the output after the
// colon; nothing when there is none. One of:
//   "the Q24 coefficients at the sample rate (384000 Hz) depart from the
//    design by +0.79 dB at 40.7 Hz (2.05 dB, not 1.26 dB): the output
//    follows the coefficients"
//   "every feed-forward Q24 coefficient (b0, b1, b2) truncates to 0 at the
//    sample rate (96000 Hz): the filter outputs silence"
std::optional<std::string> QuantisedResponseNote(int32_t moduleIndex,
                                                 const dsp::VariableFiltersParams& params,
                                                 int32_t sampleRate);

// The warning (for Warn) for a run of module `moduleIndex` over
// `inputName` at `sampleRate`, with the settings the current store holds.
std::optional<std::string> QuantisedResponseWarning(int32_t moduleIndex,
                                                    const std::string& inputName,
                                                    int32_t sampleRate);

}  // namespace sonquet::host
