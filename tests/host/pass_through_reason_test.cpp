// Why a module passes the audio through, as the process warning and the plot
// say it: the cause named is the real one at every rate.
#include <gtest/gtest.h>

#include <string>

#include "sonquet/dsp/filter_type.h"
#include "sonquet/plugin/dsp_module.h"
#include "plot/unstable_filter_warning.h"

namespace sonquet::test {
namespace {

using dsp::FilterType;

// Variable Filters is taken here as module index 1, written as a literal.
constexpr int32_t kBassBoost = plugin::kBassBoostModuleIndex;
constexpr int32_t kVariableFilters = 1;

// One expectation per row: a module, its settings and a rate, with the exact text
// PassThroughReason must give.
struct ReasonCase {
  const char* what;
  int32_t moduleIndex;
  dsp::VariableFiltersParams params;
  int32_t sampleRate;
  const char* reason;  // empty: the module filters
};

// Field order is frequency, gain, type, Q. Q is fixed at 1.0 because shelves are what these rows
// test.
dsp::VariableFiltersParams Shelf(FilterType type, int32_t frequencyHz, int32_t gainDb) {
  return {frequencyHz, gainDb, static_cast<int32_t>(type), 1.0};
}

// Two causes are named. The first is a corner too low for the rate: 30 Hz fails at 384 kHz but
// filters at 96 kHz. The second is a corner at or above half the rate, including exactly half, as
// 4000 Hz at 8000 Hz. The global preamp gets no reason at 5000 Hz and 8000 Hz.
TEST(PassThroughReason, NamesTheCauseOrNothing) {
  const ReasonCase cases[] = {
      {"bass boost, low corner at 384 kHz", kBassBoost, {30, 29, 0, 1.0}, 384000,
       "frequency 30 Hz is too low for the sample rate (384000 Hz) to be held in Q24 "
       "coefficients"},
      {"bass boost, lowest corner at 192 kHz", kBassBoost, {20, 50, 0, 1.0}, 192000,
       "frequency 20 Hz is too low for the sample rate (192000 Hz) to be held in Q24 "
       "coefficients"},
      {"low shelf at 176.4 kHz", kVariableFilters, Shelf(FilterType::kLowshelf, 20, 48), 176400,
       "frequency 20 Hz is too low for the sample rate (176400 Hz) to be held in Q24 "
       "coefficients"},
      {"high shelf cut at 192 kHz", kVariableFilters, Shelf(FilterType::kHighshelf, 20, -50),
       192000,
       "frequency 20 Hz is too low for the sample rate (192000 Hz) to be held in Q24 "
       "coefficients"},
      {"lowpass above half the rate", kVariableFilters,
       {5000, 0, static_cast<int32_t>(FilterType::kLowpass), 0.71}, 8000,
       "frequency 5000 Hz is at or above half the sample rate (8000 Hz)"},
      {"bass boost at exactly half the rate", kBassBoost, {4000, 15, 0, 1.0}, 8000,
       "frequency 4000 Hz is at or above half the sample rate (8000 Hz)"},
      // The same corners where the words hold them.
      {"bass boost, low corner at 96 kHz", kBassBoost, {30, 29, 0, 1.0}, 96000, ""},
      {"low shelf at 96 kHz", kVariableFilters, Shelf(FilterType::kLowshelf, 20, 48), 96000, ""},
      {"flat level has no recursion", kVariableFilters,
       {5000, 0, static_cast<int32_t>(FilterType::kGlobalPreamp), 1.0}, 8000, ""},
  };
  // SCOPED_TRACE tags any failure inside this iteration with the case's description.
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reason = host::PassThroughReason(c.moduleIndex, c.params, c.sampleRate);
    // value_or("") turns an absent reason into the empty string, which is what rows expecting none
    // hold.
    EXPECT_EQ(reason.value_or(""), c.reason);
  }
}

}  // namespace
}  // namespace sonquet::test
