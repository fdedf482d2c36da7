/*
 * Checks the Variable Filters effect against stored reference vectors. For each worked design it
 * compares the stored coefficient words, the impulse response and the noise checksums, and it
 * shows that moving any word the kernel reads by one step changes the checksum. Further tests
 * cover the Q floor and non-finite Q, redesign after any input or owning module changes, block
 * splits against a sample-by-sample step, rejected buffer formats and degenerate angles. A
 * BiquadState carries both the design and the histories from one call to the next, and several
 * tests depend on that, so each test builds its own fresh state.
 */
#include "sonquet/dsp/variable_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "reference_vectors.h"
#include "response_check.h"
#include "sample_step.h"
#include "signals.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/filter_type.h"

namespace sonquet::dsp {
namespace {

namespace vectors = test::reference;

// The sample rate every reference vector was generated at, and the default rate for ProcessMono.
constexpr int32_t kRate = vectors::kSampleRate;

// Fills the struct in its field order (frequency, gain, type, q) with the type first, so a test
// can name just a type and get 1 kHz, 6 dB and Q 1, the settings of the worked types.
VariableFiltersParams Params(int32_t type, double q = 1.0, int32_t frequencyHz = 1000,
                             int32_t gainDb = 6) {
  return {frequencyHz, gainDb, type, q};
}

// Same field order, taken from a reference design's stored settings.
VariableFiltersParams Params(const vectors::FilterSettings& s) {
  return {s.frequencyHz, s.gainDb, s.type, s.q};
}

// Filters the whole vector in place as one mono 16-bit call and returns the frame count the call
// reports. An empty vector makes a zero-frame call, which tests below use to design a state
// without filtering anything.
int32_t ProcessMono(BiquadState& state, const VariableFiltersParams& params,
                    std::vector<int16_t>& samples, int32_t sampleRate = kRate) {
  return VariableFiltersProcess(state, params, samples.data(),
                                static_cast<int32_t>(samples.size()), 1, 16, sampleRate);
}

// Index 0 is written unconditionally, so length must be at least 1.
std::vector<int16_t> Impulse(std::size_t length, int16_t height = vectors::kImpulseHeight) {
  std::vector<int16_t> samples(length, 0);
  samples[0] = height;
  return samples;
}

// Copies a fixed reference array into a vector so EXPECT_EQ can compare it directly with processed
// samples.
template <std::size_t N>
std::vector<int16_t> Vector(const std::array<int16_t, N>& samples) {
  return {samples.begin(), samples.end()};
}

// Every worked design: the eight types at 1 kHz, 6 dB, Q 1, and a narrow Q.
// The generated responses carry the same checksums as the worked designs.
constexpr bool SameChecksums(const vectors::WorkedDesign& w, const vectors::NoiseResponses& r) {
  // A mismatch in either the mono or the stereo checksum fails the compile-time check below.
  return w.noise.mono == r.mono.checksum && w.noise.stereo == r.stereo.checksum;
}
// The per-type response table must line up position by position with kWorkedTypes, because the
// loop below and the noise test index both tables with the same counter.
static_assert(std::size(vectors::kWorkedTypeResponses) == std::size(vectors::kWorkedTypes));
// Runs at compile time, so drift between the worked designs and the generated responses stops the
// build instead of failing a test.
static_assert([] {
  for (std::size_t type = 0; type < std::size(vectors::kWorkedTypes); ++type) {
    if (!SameChecksums(vectors::kWorkedTypes[type], vectors::kWorkedTypeResponses[type])) {
      return false;
    }
  }
  // The narrow peaking design sits outside the per-type arrays, so it is checked on its own after
  // the loop.
  return SameChecksums(vectors::kNarrowPeaking, vectors::kNarrowPeakingResponses);
}());

// kWorkedTypes, then kNarrowPeaking.
std::vector<vectors::WorkedDesign> WorkedDesigns() {
  // The order matters: the noise test maps each index below the size of kWorkedTypeResponses to
  // that table, and the one appended last to kNarrowPeakingResponses.
  std::vector<vectors::WorkedDesign> designs(std::begin(vectors::kWorkedTypes),
                                             std::end(vectors::kWorkedTypes));
  designs.push_back(vectors::kNarrowPeaking);
  return designs;
}

// The words a design's kernel reads.
std::vector<int32_t BiquadState::*> DefinedWords(const vectors::WorkedDesign& w) {
  // b0 is listed for every design; a1 and a2 share one flag, so they are added together or not at
  // all.
  std::vector<int32_t BiquadState::*> words = {&BiquadState::b0};
  if (w.definesA) {
    words.push_back(&BiquadState::a1);
    words.push_back(&BiquadState::a2);
  }
  if (w.definesB1) words.push_back(&BiquadState::b1);
  if (w.definesB2) words.push_back(&BiquadState::b2);
  return words;
}

// For each design, a six-sample impulse runs through a fresh state, and the call must report all 6
// frames. Only the words the design's flags mark as defined are compared, then the whole impulse
// response.
TEST(VariableFiltersDesign, WorkedDesignsStoreTheKnownWordsAndRespondAsKnown) {
  for (const vectors::WorkedDesign& w : WorkedDesigns()) {
    SCOPED_TRACE(testing::Message() << "type " << w.settings.type << ", Q " << w.settings.q);
    BiquadState state;
    std::vector<int16_t> samples = Impulse(6);
    EXPECT_EQ(ProcessMono(state, Params(w.settings), samples), 6);
    EXPECT_EQ(state.b0, w.words.b0);
    if (w.definesA) {
      EXPECT_EQ(state.a1, w.words.a1);
      EXPECT_EQ(state.a2, w.words.a2);
    }
    if (w.definesB1) {
      EXPECT_EQ(state.b1, w.words.b1);
    }
    if (w.definesB2) {
      EXPECT_EQ(state.b2, w.words.b2);
    }
    EXPECT_EQ(samples, Vector(w.impulseResponse));
  }
}

// Noise runs through each design twice, as mono and then as interleaved stereo over the same
// samples, and each output must match its stored response. A design-only state then steps the
// noise on channel 0. Its checksum must first equal the mono one, then differ after any read word
// moves by one in either direction, so the checksum pins every coefficient word.
TEST(VariableFiltersDesign, WorkedNoiseChecksumsStandForEveryWordTheKernelReads) {
  std::vector<int16_t> noise(vectors::kNoiseSamples);
  vectors::FillNoise(noise);
  // As stereo the same buffer holds half as many frames, so the frame count passed below is
  // samples divided by channels.
  const auto samples = static_cast<int32_t>(noise.size());
  const std::vector<vectors::WorkedDesign> designs = WorkedDesigns();
  for (std::size_t i = 0; i < designs.size(); ++i) {
    const vectors::WorkedDesign& w = designs[i];
    SCOPED_TRACE(testing::Message() << "type " << w.settings.type << ", Q " << w.settings.q);
    // An index past the per-type table can only be the narrow peaking design, which WorkedDesigns
    // appends last.
    const vectors::NoiseResponses& expected = i < std::size(vectors::kWorkedTypeResponses)
                                                  ? vectors::kWorkedTypeResponses[i]
                                                  : vectors::kNarrowPeakingResponses;
    for (int32_t channels : {1, 2}) {
      BiquadState state;
      std::vector<int16_t> output = noise;
      VariableFiltersProcess(state, Params(w.settings), output.data(), samples / channels, channels,
                             16, kRate);
      EXPECT_TRUE(test::MatchesResponse(output, channels == 1 ? expected.mono : expected.stereo))
          << channels << " channels";
    }

    // One step off in any word the kernel reads changes the checksum.
    BiquadState designed;
    // A zero-frame call with a null buffer stores the design without filtering any samples.
    VariableFiltersProcess(designed, Params(w.settings), nullptr, 0, 1, 16, kRate);
    // The state is taken by value, so each run starts from the designed histories and a changed
    // word cannot leak into the next run.
    const auto steppedChecksum = [&noise](BiquadState state) {
      std::vector<int16_t> output = noise;
      for (int16_t& s : output) s = test::VariableFilterStep(state, 0, s);
      return vectors::Checksum(output);
    };
    // If the unchanged design does not reproduce the stored checksum, the comparisons below prove
    // nothing, so a failure here stops the test.
    ASSERT_EQ(steppedChecksum(designed), w.noise.mono);
    for (int32_t BiquadState::*word : DefinedWords(w)) {
      for (int32_t step : {-1, 1}) {
        BiquadState changed = designed;
        // A member pointer lets one loop move whichever words DefinedWords lists.
        changed.*word += step;
        EXPECT_NE(steppedChecksum(changed), w.noise.mono)
            << "word " << designed.*word << " moved by " << step;
      }
    }
  }
}

// Designs a lowshelf at 60 Hz and 15 dB through both effects' entry points and expects identical
// words, with a1 also pinned to the stored default shelf value.
TEST(VariableFiltersDesign, LowshelfIsTheBassBoostShelf) {
  BiquadState filters;
  std::vector<int16_t> none;
  ProcessMono(filters, Params(static_cast<int32_t>(FilterType::kLowshelf), 1.0, 60, 15), none);
  BiquadState boost;
  BassBoostProcess(boost, {60, 15}, nullptr, 0, 1, 16, kRate);
  EXPECT_EQ(filters.a1, vectors::kDefaultShelfWords.a1);
  EXPECT_EQ(filters.a1, boost.a1);
  EXPECT_EQ(filters.a2, boost.a2);
  EXPECT_EQ(filters.b0, boost.b0);
  EXPECT_EQ(filters.b1, boost.b1);
  EXPECT_EQ(filters.b2, boost.b2);
}

// Type 0 is a plain level: at 0 dB its b0 is the stored unity word and the inputs come out
// unchanged; at the cut gain it gives the stored word and outputs; at the default gain one stored
// input maps to its stored output.
TEST(VariableFiltersDesign, GlobalPreampLevels) {
  const std::vector<int16_t> inputs = Vector(vectors::kPreampInputs);
  BiquadState unity;
  std::vector<int16_t> samples = inputs;
  ProcessMono(unity, Params(0, 1.0, 1000, 0), samples);
  EXPECT_EQ(unity.b0, vectors::kPreampUnityWord);
  EXPECT_EQ(samples, inputs);

  BiquadState cut;
  samples = inputs;
  ProcessMono(cut, Params(0, 1.0, 1000, vectors::kPreampCutDb), samples);
  EXPECT_EQ(cut.b0, vectors::kPreampCutWord);
  EXPECT_EQ(samples, Vector(vectors::kPreampCutOutputs));

  BiquadState level;
  samples = {vectors::kPreampDefaultLevel.input};
  ProcessMono(level, Params(0, 1.0, 1000, vectors::kDefaultGainDb), samples);
  EXPECT_EQ(samples[0], vectors::kPreampDefaultLevel.output);
}

// Each undefined type leaves all five coefficient words at 0, so the output is silent. The input
// history still shifts, and the output history stays 0.
TEST(VariableFiltersDesign, UndefinedTypesWriteSilenceWhileTheInputsShift) {
  for (int32_t type : vectors::kUndefinedTypes) {
    SCOPED_TRACE(type);
    BiquadState state;
    std::vector<int16_t> samples = Vector(vectors::kSilencedInput);
    EXPECT_EQ(ProcessMono(state, Params(type), samples), 3);
    EXPECT_EQ(samples, (std::vector<int16_t>{0, 0, 0}));
    // Histories hold each input times 256. After three inputs, x1 holds the third and x2 the
    // second.
    EXPECT_EQ(state.x1[0], vectors::kSilencedInput[2] * 256);
    EXPECT_EQ(state.x2[0], vectors::kSilencedInput[1] * 256);
    EXPECT_EQ(state.y1[0], 0);
    EXPECT_EQ(state.a1 | state.a2 | state.b0 | state.b1 | state.b2, 0);
  }
}

// A Q below the floor designs as Q 1 does, so the first four outputs match the worked lowpass.
// lastQ keeps the Q exactly as given, and a second call with that same Q carries the histories on,
// so its impulse gives the stored continuation rather than a fresh response.
TEST(VariableFiltersQ, QBelowTheFloorDesignsWithOneAndCarriesOn) {
  // Index 1 is the worked lowpass at 1 kHz, 6 dB, Q 1, the same settings Params gives below apart
  // from Q.
  const vectors::WorkedDesign& lowpass = vectors::kWorkedTypes[1];
  BiquadState low;
  std::vector<int16_t> first = Impulse(4);
  ProcessMono(low, Params(1, vectors::kQBelowFloor), first);
  EXPECT_EQ(first, std::vector<int16_t>(lowpass.impulseResponse.begin(),
                                        lowpass.impulseResponse.begin() + 4));
  EXPECT_EQ(low.lastQ, vectors::kQBelowFloor);
  EXPECT_EQ(low.b0, lowpass.words.b0);

  std::vector<int16_t> second = Impulse(4);
  ProcessMono(low, Params(1, vectors::kQBelowFloor), second);
  EXPECT_EQ(second, Vector(vectors::kLowpassSecondImpulse));
}

// Designs type 3 at Q 1 as the fallback, then checks each Q. The value just below 0.1, zero, a
// negative Q and minus infinity must give the fallback b0, while 0.1 and the slightly larger value
// must not, so the floor lies between them. lastQ records every Q unchanged.
TEST(VariableFiltersQ, FloorBoundary) {
  struct Case {
    double q;
    bool usesFallback;
  };
  // 10 and 11 are what the stored "q" values 10 and 11 load as.
  const Case cases[] = {{0.09999999403953552, true}, {0.10999999940395355, false},
                        {0.1, false},                {0.0, true},
                        {-2.0, true},                {-std::numeric_limits<double>::infinity(), true}};
  BiquadState fallback;
  std::vector<int16_t> none;
  ProcessMono(fallback, Params(3, 1.0), none);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q);
    BiquadState state;
    ProcessMono(state, Params(3, c.q), none);
    EXPECT_EQ(state.b0 == fallback.b0, c.usesFallback);
    EXPECT_EQ(state.lastQ, c.q);
  }
}

// Its point is under UBSan, which catches a NaN or infinite coefficient
// converted to a word with undefined behaviour. Everywhere it checks where
// each Q leads: a NaN passes the floor and makes every word of the types
// that use Q a NaN, which stores as 0: silence. An infinite Q makes alpha 0
// and a2 exactly 1, a recursion that cannot be stable: the samples pass
// untouched. The level and the shelves ignore Q.
TEST(VariableFiltersQ, NonFiniteQDesignsWithoutUndefinedBehaviour) {
  enum class Outcome { kAsWithQOne, kSilent, kUntouched };
  struct Case {
    double q;
    Outcome usingQ;
  };
  const Case cases[] = {{std::numeric_limits<double>::quiet_NaN(), Outcome::kSilent},
                        {std::numeric_limits<double>::infinity(), Outcome::kUntouched}};
  for (const Case& c : cases) {
    for (int32_t type = 0; type < 8; ++type) {
      SCOPED_TRACE(testing::Message() << "Q " << c.q << ", type " << type);
      // Types 0, 5 and 6 ignore Q, so they are compared with a Q 1 design instead of the per-Q
      // outcome.
      const bool ignoresQ = type == 0 || type == 5 || type == 6;
      // Seeding the noise with the type gives each type its own 100 samples.
      const std::vector<int16_t> input = test::Noise(100, static_cast<uint32_t>(type));
      BiquadState state;
      std::vector<int16_t> samples = input;
      EXPECT_EQ(ProcessMono(state, Params(type, c.q), samples), 100);
      switch (ignoresQ ? Outcome::kAsWithQOne : c.usingQ) {
        case Outcome::kAsWithQOne: {
          BiquadState withQOne;
          std::vector<int16_t> expected = input;
          ProcessMono(withQOne, Params(type, 1.0), expected);
          EXPECT_EQ(samples, expected);
          break;
        }
        case Outcome::kSilent:
          EXPECT_EQ(state.a1 | state.a2 | state.b0 | state.b1 | state.b2, 0);
          EXPECT_EQ(samples, std::vector<int16_t>(input.size(), 0));
          break;
        case Outcome::kUntouched:
          // 1 << 24 is exactly 1.0 as a Q24 word.
          EXPECT_EQ(state.a2, 1 << 24);
          EXPECT_EQ(samples, input);
          break;
      }
    }
  }
}

// Type 5 ignores Q. A NaN never compares equal to itself, so this checks that a repeated NaN is
// not taken as a new Q: the one sample of the second call must equal the third output of a single
// three-sample run at Q 1.
TEST(VariableFiltersQ, UnchangingNaNQDoesNotRestartTheShelf) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  BiquadState state;
  std::vector<int16_t> first = {10000, 10000};
  ProcessMono(state, Params(5, nan), first);
  std::vector<int16_t> second = {10000};
  ProcessMono(state, Params(5, nan), second);

  BiquadState reference;
  std::vector<int16_t> whole = {10000, 10000, 10000};
  ProcessMono(reference, Params(5, 1.0), whole);
  EXPECT_EQ(second[0], whole[2]);
}

// After 300 noise samples fill the histories, a change to any single input makes the next call
// behave like a fresh state, even a new Q on a shelf that ignores Q or a new sample rate alone.
// Its output must then equal that of a cleared state given the new settings.
TEST(VariableFiltersRedesign, EveryInputRestartsTheHistoriesEvenIfUnused) {
  struct Case {
    const char* what;
    VariableFiltersParams before;
    VariableFiltersParams after;
    int32_t rateAfter;
  };
  const Case cases[] = {
      {"new q on a shelf", Params(5, 1.0), Params(5, 2.0), kRate},
      {"new frequency", Params(5, 1.0, 1000), Params(5, 1.0, 1001), kRate},
      {"new gain", Params(1, 1.0, 1000, 6), Params(1, 1.0, 1000, 5), kRate},
      {"new type", Params(1), Params(2), kRate},
      {"new rate", Params(7), Params(7), 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BiquadState state;
    std::vector<int16_t> warmUp = test::Noise(300, 4);
    ProcessMono(state, c.before, warmUp);
    std::vector<int16_t> actual = {10000, 0, 0};
    ProcessMono(state, c.after, actual, c.rateAfter);
    BiquadState cleared;
    std::vector<int16_t> expected = {10000, 0, 0};
    ProcessMono(cleared, c.after, expected, c.rateAfter);
    EXPECT_EQ(actual, expected);
  }

  // GlobalPreamp has no memory to restart, so watch the cache instead.
  BiquadState preamp;
  std::vector<int16_t> none;
  // Type 0 keeps no sample memory between calls, so the sign of a redesign is that the cached
  // frequency took the new value.
  ProcessMono(preamp, Params(0, 1.0, 1000), none);
  ProcessMono(preamp, Params(0, 1.0, 2000), none);
  EXPECT_EQ(preamp.lastFrequency, 2000);
}

// Both effects share one BiquadState, and designOwner records which effect designed it. Switching
// effects redesigns and clears the histories even with the same rate, frequency and gain. So the
// first boosted sample must equal a fresh default shelf's stored first sample, and the impulse
// after switching back must equal the worked type-6 response.
TEST(VariableFiltersRedesign, SwitchingModulesRedesignsBothWays) {
  BiquadState state;
  std::vector<int16_t> warmUp = test::Noise(200, 8);
  ProcessMono(state, Params(5, 1.0, 60, 15), warmUp);

  // Bass Boost with the same rate, frequency and gain still redesigns.
  std::vector<int16_t> boosted = {vectors::kDefaultShelfFirstSamples[0].input};
  BassBoostProcess(state, {60, 15}, boosted.data(), 1, 1, 16, kRate);
  EXPECT_EQ(boosted[0], vectors::kDefaultShelfFirstSamples[0].output);
  EXPECT_EQ(state.designOwner, DesignOwner::kBassBoost);

  // And back: unchanged parameters, fresh histories.
  std::vector<int16_t> filtered = Impulse(6);
  ProcessMono(state, Params(6), filtered);
  EXPECT_EQ(filtered, Vector(vectors::kWorkedTypes[6].impulseResponse));
  EXPECT_EQ(state.designOwner, DesignOwner::kVariableFilters);
}

// An 8-bit buffer is left as is, and the call still reports its 2 frames. The new gain is designed
// anyway and the histories restart, with y1 back to 0. The next 16-bit call with the same settings
// must therefore match a fresh state.
TEST(VariableFiltersRedesign, RejectedFormatStillRedesigns) {
  BiquadState state;
  std::vector<int16_t> warmUp = test::Noise(200, 2);
  ProcessMono(state, Params(1), warmUp);

  std::vector<int16_t> eightBit = {5, 6};
  EXPECT_EQ(VariableFiltersProcess(state, Params(1, 1.0, 1000, 3), eightBit.data(), 2, 1, 8, kRate), 2);
  EXPECT_EQ(eightBit, (std::vector<int16_t>{5, 6}));
  EXPECT_EQ(state.lastGain, 3);
  EXPECT_EQ(state.y1[0], 0);

  std::vector<int16_t> next = {10000, 0};
  ProcessMono(state, Params(1, 1.0, 1000, 3), next);
  BiquadState reference;
  std::vector<int16_t> expected = {10000, 0};
  ProcessMono(reference, Params(1, 1.0, 1000, 3), expected);
  EXPECT_EQ(next, expected);
}

// Every type from -1 to 8, at both gains, is run in blocks and compared with the per-sample
// reference step from the same design. Agreement shows that the histories carry exactly across
// both internal passes and call boundaries.
TEST(VariableFiltersFiltering, SplitsAndStepsAgreeForEveryType) {
  // Each row: a signal of `frames` frames run in calls of `block` frames (the
  // last one shorter), against the sample-by-sample step.
  struct Split {
    int32_t channels;
    int32_t frames;
    int32_t block;
  };
  // Blocks of 576 and 577 sit on and just past the pass length, so one row ends a call exactly at
  // a pass edge and another crosses it.
  const Split splits[] = {{1, 2000, 1},   {1, 2000, 500},  {1, 2000, 576},
                          {1, 2000, 577}, {1, 2000, 2000},
                          // Passes of 576 and 424 against two calls of 500.
                          {2, 1000, 1000}, {2, 1000, 500}};
  const std::vector<int16_t> signal = test::Noise(2000, 17, 30000);
  for (int32_t type = -1; type <= 8; ++type) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    // Loud boosts too, so that saturated passes are covered.
    for (int32_t gain : {6, 45}) {
      const VariableFiltersParams params = Params(type, 0.7, 3000, gain);
      BiquadState designed;
      std::vector<int16_t> none;
      ProcessMono(designed, params, none);

      for (const Split& split : splits) {
        // Two channels of 1000 frames use the same 2000 noise samples as the mono rows.
        const auto samples = static_cast<std::size_t>(split.frames * split.channels);
        const std::vector<int16_t> input(signal.begin(), signal.begin() + samples);
        BiquadState reference = designed;
        std::vector<int16_t> expected = input;
        for (std::size_t i = 0; i < samples; ++i) {
          // Interleaved samples alternate channels, so i mod channels picks the history to step.
          const int channel = static_cast<int>(i) % split.channels;
          expected[i] = test::VariableFilterStep(reference, channel, expected[i]);
        }

        BiquadState state;
        std::vector<int16_t> actual = input;
        for (int32_t start = 0; start < split.frames; start += split.block) {
          // The last call takes what remains: 2000 frames in blocks of 577 end with a call of 269.
          const int32_t frames = std::min(split.block, split.frames - start);
          // Each call starts start × channels samples into the buffer, because start counts
          // frames.
          ASSERT_EQ(VariableFiltersProcess(state, params, actual.data() + start * split.channels,
                                           frames, split.channels, 16, kRate),
                    frames);
        }
        ASSERT_EQ(actual, expected) << "gain " << gain << ", " << split.channels << " channels, "
                                    << split.frames << " frames in calls of " << split.block;
      }
    }
  }
}

// Each stored format case must return its stored result and leave every sample unchanged.
TEST(VariableFiltersFormat, UnsupportedOrEmptyBuffersAreLeftAlone) {
  for (const vectors::FormatCase& c : vectors::kUntouchedFormats) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.channels << " ch, " << c.bits);
    BiquadState state;
    std::vector<int16_t> samples = Vector(vectors::kUntouchedBuffer);
    const std::vector<int16_t> before = samples;
    EXPECT_EQ(VariableFiltersProcess(state, Params(2), samples.data(), c.frames, c.channels, c.bits,
                                     kRate),
              c.result);
    EXPECT_EQ(samples, before);
  }
}

// Its point is under UBSan: a rate of 0 (no angle at all), and corners
// between half the rate and the rate (negative sine, a0 near zero) give
// doubles far outside Q24, or NaN, whose conversion to words must be defined.
// Everywhere it checks the outcome: with no angle every word is 0 and the
// output silent; the other designs' recursions cannot be stable, so the
// samples pass untouched; the level does not depend on the angle at all.
TEST(VariableFiltersDesign, DegenerateAnglesDesignWithoutUndefinedBehaviour) {
  struct Case {
    int32_t rate, frequency, gain;
    double q;
  };
  // Rate 0 gives no angle at all. The middle rows put corners between half the rate and the rate,
  // and the last two use the int32 extremes as corners.
  const Case cases[] = {{0, 1000, 6, 1.0}, {8000, 5826, 0, 0.5}, {8000, 7999, 40, 0.1},
                        {44100, INT32_MAX, 60, 1.0}, {1, INT32_MIN, -60, 20.0}};
  const std::vector<int16_t> input = test::Noise(1200, 1, 32767);
  for (const Case& c : cases) {
    for (int32_t type = 0; type < 8; ++type) {
      SCOPED_TRACE(testing::Message() << c.rate << " Hz, corner " << c.frequency << ", " << c.gain
                                      << " dB, Q " << c.q << ", type " << type);
      BiquadState state;
      std::vector<int16_t> samples = input;
      VariableFiltersParams params{c.frequency, c.gain, type, c.q};
      EXPECT_EQ(VariableFiltersProcess(state, params, samples.data(), 1200, 1, 16, c.rate), 1200);
      // The level ignores the angle, so it is compared with a level designed at the same gain at
      // 44.1 kHz and 1 kHz.
      if (type == 0) {
        BiquadState level;
        std::vector<int16_t> expected = input;
        ProcessMono(level, Params(0, 1.0, 1000, c.gain), expected);
        EXPECT_EQ(samples, expected);
      } else if (c.rate == 0) {
        EXPECT_EQ(state.a1 | state.a2 | state.b0 | state.b1 | state.b2, 0);
        EXPECT_EQ(samples, std::vector<int16_t>(input.size(), 0));
      } else {
        EXPECT_FALSE(state.recursionStable);
        EXPECT_EQ(samples, input);
      }
    }
  }
}

}  // namespace
}  // namespace sonquet::dsp
