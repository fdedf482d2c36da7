#include "sonquet/adapters/engine_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "awkward_floats.h"
#include "floating_point_state.h"
#include "plugin_reference.h"
#include "signals.h"
#include "sonquet/adapters/pcm24.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/variable_filters.h"

namespace sonquet::adapters {
namespace {

struct InstanceCase {
  Effect effect;
  int32_t channels;
  int32_t sampleRate;
  EffectSettings settings;
};

const InstanceCase kCases[] = {
    {Effect::kBassBoost, 1, 44100, {60, 15, 0, 1.0}},
    {Effect::kBassBoost, 2, 48000, {200, -10, 0, 1.0}},
    {Effect::kVariableFilters, 2, 44100, {1000, 6, 7, 0.7}},
    {Effect::kVariableFilters, 1, 22050, {3000, 3, 2, 2.0}},
    {Effect::kVariableFilters, 2, 8000, {21932, 12, 5, 1.0}},  // unstable: passes through
};
constexpr int32_t kFrames = 3000;
constexpr int32_t kAmplitude = 5000000;  // 24-bit noise: every bit below 16 busy

// Designs `settings` on `state` and filters interleaved frames through the
// engine's 24-bit path with a float chain's headroom (y written whole).
void HeadroomRun(dsp::BiquadState& state, Effect effect, const EffectSettings& settings,
                 int32_t sampleRate, int32_t* samples, int32_t frames, int32_t channels) {
  if (effect == Effect::kBassBoost) {
    test::BassBoostWithHeadroom(state, {settings.frequencyHz, settings.gainDb}, samples, frames,
                                channels, sampleRate);
  } else {
    test::VariableFiltersWithHeadroom(
        state, {settings.frequencyHz, settings.gainDb, settings.type, settings.q}, samples, frames,
        channels, sampleRate);
  }
}

// The same with a state of its own that keeps its histories across designs,
// as the plug-ins' does.
std::vector<int32_t> ReferenceRun(const InstanceCase& c, std::vector<int32_t> samples) {
  dsp::BiquadState state;
  state.restartHistoriesOnRedesign = false;
  HeadroomRun(state, c.effect, c.settings, c.sampleRate, samples.data(),
              static_cast<int32_t>(samples.size()) / c.channels, c.channels);
  return samples;
}

using Planar = std::vector<std::vector<float>>;

Planar Deinterleave(const std::vector<int32_t>& samples, int32_t channels) {
  Planar planar(static_cast<size_t>(channels), std::vector<float>(kFrames));
  for (int32_t f = 0; f < kFrames; ++f) {
    for (int32_t c = 0; c < channels; ++c) {
      planar[static_cast<size_t>(c)][static_cast<size_t>(f)] =
          FloatFromPcm24(samples[static_cast<size_t>(f * channels + c)]);
    }
  }
  return planar;
}

// Runs in uneven pieces, one of them past the engine's block, in place on
// the second channel.
Planar InstanceRun(const InstanceCase& c, const Planar& input) {
  EngineInstance instance(c.effect, c.channels, c.sampleRate);
  instance.SetSettings(c.settings);
  Planar output = input;
  const uint32_t pieces[] = {1, 700, 13, kFrames - 714};
  uint32_t done = 0;
  for (const uint32_t piece : pieces) {
    const float* inputs[2] = {input[0].data() + done, nullptr};
    float* outputs[2] = {output[0].data() + done, nullptr};
    if (c.channels == 2) {
      inputs[1] = output[1].data() + done;
      outputs[1] = output[1].data() + done;
    }
    instance.Run(inputs, outputs, piece);
    done += piece;
  }
  return output;
}

TEST(EngineInstanceTest, InstancesOnThreadsGiveTheEnginesOutputEach) {
  std::vector<Planar> inputs;
  std::vector<Planar> expected;
  for (const InstanceCase& c : kCases) {
    const std::vector<int32_t> noise =
        test::Noise24(static_cast<size_t>(kFrames * c.channels),
                      static_cast<uint32_t>(c.sampleRate), kAmplitude);
    inputs.push_back(Deinterleave(noise, c.channels));
    expected.push_back(Deinterleave(ReferenceRun(c, noise), c.channels));
  }

  // Each case twice at once, so equal settings share nothing either.
  constexpr size_t kCopies = 2;
  std::vector<Planar> outputs(std::size(kCases) * kCopies);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < outputs.size(); ++i) {
    threads.emplace_back([&, i] {
      outputs[i] = InstanceRun(kCases[i / kCopies], inputs[i / kCopies]);
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(outputs[i], expected[i / kCopies]) << "case " << i / kCopies;
  }
}

// The histories run on into the new design: the reference's state keeps
// them too, and one that restarts them gives other samples.
TEST(EngineInstanceTest, NewSettingsRedesignAtTheNextRun) {
  const std::vector<int32_t> noise = test::Noise24(kFrames, 7, kAmplitude);
  const Planar input = Deinterleave(noise, 1);
  const dsp::VariableFiltersParams first{500, 9, 1, 1.0};
  const dsp::VariableFiltersParams second{4000, -6, 6, 0.5};

  const auto settingsOf = [](const dsp::VariableFiltersParams& p) {
    return EffectSettings{p.frequencyHz, p.gainDb, p.type, p.q};
  };
  std::vector<int32_t> reference = noise;
  dsp::BiquadState state;
  state.restartHistoriesOnRedesign = false;
  HeadroomRun(state, Effect::kVariableFilters, settingsOf(first), 44100, reference.data(), 1000, 1);
  HeadroomRun(state, Effect::kVariableFilters, settingsOf(second), 44100, reference.data() + 1000,
              kFrames - 1000, 1);
  std::vector<int32_t> restarted = noise;
  dsp::BiquadState restarting;
  dsp::VariableFiltersProcess24(restarting, first, restarted.data(), 1000, 1, 44100);
  dsp::VariableFiltersProcess24(restarting, second, restarted.data() + 1000, kFrames - 1000, 1,
                                44100);
  ASSERT_NE(restarted, reference);

  EngineInstance instance(Effect::kVariableFilters, 1, 44100);
  std::vector<float> output(kFrames);
  const float* in = input[0].data();
  float* out = output.data();
  instance.SetSettings({first.frequencyHz, first.gainDb, first.type, first.q});
  instance.Run(&in, &out, 1000);
  in += 1000;
  out += 1000;
  instance.SetSettings({second.frequencyHz, second.gainDb, second.type, second.q});
  instance.Run(&in, &out, kFrames - 1000);

  EXPECT_EQ(output, Deinterleave(reference, 1)[0]);
}

// Mono blocks convert within the kernel's pass on x86-64, other blocks around
// it; either way each sample is what converting the whole run, filtering it
// and converting back gives, from any float, in any floating-point state,
// whether the output is its input or not. +50 dB at 30 Hz takes y beyond 32
// bits on the loud runs, so passes fail there and the block is done again.
// Runs of one frame, which convert and filter on their own path, are also
// taken throughout.
struct FloatRunCase {
  Effect effect;
  int32_t channels;
  EffectSettings settings;
  bool inPlace;
  bool frameByFrame = false;
};

TEST(EngineInstanceTest, AnyFloatsGiveTheConvertedRunsSamples) {
  const FloatRunCase cases[] = {
      {Effect::kBassBoost, 1, {60, 15, 0, 1.0}, false},
      {Effect::kBassBoost, 1, {30, 50, 0, 1.0}, true},
      {Effect::kBassBoost, 2, {30, 50, 0, 1.0}, false},
      {Effect::kVariableFilters, 1, {1000, 6, 7, 0.7}, true},   // peaking
      {Effect::kVariableFilters, 1, {3000, 3, 2, 2.0}, false},  // bandpass
      {Effect::kVariableFilters, 1, {500, 0, 0, 0.7}, true},    // lowpass
      {Effect::kVariableFilters, 2, {4000, -6, 6, 0.5}, true},
      {Effect::kBassBoost, 1, {30, 50, 0, 1.0}, true, true},
      {Effect::kVariableFilters, 2, {1000, 6, 7, 0.7}, false, true},
  };
  const std::vector<float> awkward = test::AwkwardFloats();
  // Odd pieces: short runs, a partial round, a whole block and one past it.
  const uint32_t pieces[] = {1, 9, 255, 576, 577, 13, 3, 1000};
  for (const FloatRunCase& c : cases) {
    const auto frames = static_cast<int32_t>(awkward.size() / static_cast<size_t>(c.channels));
    Planar input(static_cast<size_t>(c.channels));
    for (int32_t ch = 0; ch < c.channels; ++ch) {
      // Each channel its own order, so stereo's lanes differ.
      input[static_cast<size_t>(ch)].assign(awkward.begin() + ch * frames,
                                            awkward.begin() + (ch + 1) * frames);
    }
    std::vector<int32_t> reference(static_cast<size_t>(frames * c.channels));
    const float* planes[2] = {input[0].data(), input.back().data()};
    Pcm24FromFloats(planes, c.channels, reference.data(), frames);
    dsp::BiquadState state;
    HeadroomRun(state, c.effect, c.settings, 44100, reference.data(), frames, c.channels);
    Planar expected(static_cast<size_t>(c.channels),
                    std::vector<float>(static_cast<size_t>(frames)));
    float* expectedPlanes[2] = {expected[0].data(), expected.back().data()};
    FloatsFromPcm24(reference.data(), c.channels, expectedPlanes, frames);

    for (const test::FloatingPointState& fp : test::FloatingPointStates()) {
      Planar output = c.inPlace ? input : Planar(input.size(), std::vector<float>(input[0].size()));
      {
        const test::ScopedFloatingPointState scope(fp);
        if (!scope.applied()) continue;
        EngineInstance instance(c.effect, c.channels, 44100);
        instance.SetSettings(c.settings);
        for (int32_t done = 0, piece = 0; done < frames; ++piece) {
          const uint32_t next = pieces[static_cast<size_t>(piece) % std::size(pieces)];
          const auto count =
              std::min<int32_t>(c.frameByFrame ? 1 : static_cast<int32_t>(next), frames - done);
          const Planar& source = c.inPlace ? output : input;
          const float* in[2] = {source[0].data() + done, source.back().data() + done};
          float* out[2] = {output[0].data() + done, output.back().data() + done};
          instance.Run(in, out, static_cast<uint32_t>(count));
          done += count;
        }
      }
      EXPECT_EQ(output, expected) << "effect " << static_cast<int>(c.effect) << ", "
                                  << c.channels << " channels, type " << c.settings.type
                                  << (c.inPlace ? ", in place, " : ", ")
                                  << (c.frameByFrame ? "frame by frame, " : "")
                                  << test::Describe(fp);
    }
  }
}

// A float pass whose y leaves 32 bits is done again, saturating, from the
// inputs it read, even where its outputs were written over them: full scale
// at DC through +50 dB climbs past 2^31 within a few blocks, which the
// converted run meets by clamping y. Blocks of 255 frames leave a partial
// round and a partial write.
TEST(EngineInstanceTest, AFloatPassBeyond32BitsIsRedoneFromItsInputs) {
  constexpr int32_t kFrames = dsp::kBlockFrames - 1;
  for (int32_t channels = 1; channels <= 2; ++channels) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    dsp::BiquadState floats, converted;
    int32_t none = 0;
    dsp::BassBoostProcess24(floats, {30, 50}, &none, 0, channels, 44100);
    dsp::BassBoostProcess24(converted, {30, 50}, &none, 0, channels, 44100);
    const dsp::Filters24 filters = dsp::BassBoostFilters24(floats.errorShaping);
    const auto histories = [channels](const dsp::BiquadState& s) {
      std::vector<int32_t> all;
      for (int32_t ch = 0; ch < channels; ++ch) {
        all.insert(all.end(), {s.x1[ch], s.x2[ch], s.y1[ch], s.y2[ch], s.e1[ch], s.e2[ch],
                               s.zeroRun[ch]});
      }
      return all;
    };
    bool clamped = false;
    for (int32_t block = 0; block < 50; ++block) {
      // The right channel swings the other way, a block later.
      Planar samples(static_cast<size_t>(channels));
      for (int32_t ch = 0; ch < channels; ++ch) {
        samples[static_cast<size_t>(ch)].assign(kFrames, (block + ch) % 7 == 6 ? -1.0f : 1.0f);
      }
      if (channels == 2) {
        for (float& sample : samples[1]) sample = -sample;
      }
      const float* in[2] = {samples[0].data(), samples.back().data()};
      float* out[2] = {samples[0].data(), samples.back().data()};
      std::vector<int32_t> reference(static_cast<size_t>(kFrames * channels));
      Pcm24FromFloats(in, channels, reference.data(), kFrames);
      filters.frames(converted, reference.data(), kFrames, channels);
      Planar expected(samples.size(), std::vector<float>(kFrames));
      float* expectedPlanes[2] = {expected[0].data(), expected.back().data()};
      FloatsFromPcm24(reference.data(), channels, expectedPlanes, kFrames);
      if (!filters.floats[channels - 1](floats, in, out, kFrames)) {
        if (block == 0) GTEST_SKIP() << "no float pass on this target";
        FAIL() << "block " << block << " not filtered";
      }
      ASSERT_EQ(samples, expected) << "block " << block;
      ASSERT_EQ(histories(floats), histories(converted)) << "block " << block;
      for (int32_t ch = 0; ch < channels; ++ch) {
        clamped = clamped || converted.y1[ch] == INT32_MAX || converted.y1[ch] == INT32_MIN;
      }
    }
    EXPECT_TRUE(clamped);
  }
}

// A float chain passes what lies above full scale, as float peers do: a 50 Hz
// sine at -3 dBFS through an 80 Hz +9 dB shelf, and one at +6 dBFS through a
// -6 dB shelf, peak where the design's gain puts them (about +4 and +0.8
// dBFS), not clipped at full scale.
TEST(EngineInstanceTest, LevelsAboveFullScalePassWithoutClipping) {
  const struct {
    EffectSettings settings;
    double inputDbfs;
  } cases[] = {
      {{80, 9, 0, 1.0}, -3.0},
      {{80, -6, 0, 1.0}, 6.0},
  };
  constexpr int32_t kRate = 48000;
  constexpr double kTone = 50.0;
  for (const auto& c : cases) {
    const double amplitude = std::pow(10.0, c.inputDbfs / 20.0);
    std::vector<float> samples(kRate / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<float>(
          amplitude * std::sin(2.0 * std::numbers::pi * kTone * static_cast<double>(i) / kRate));
    }
    EngineInstance instance(Effect::kBassBoost, 1, kRate, c.settings);
    for (size_t done = 0; done < samples.size(); done += 256) {
      const float* in = samples.data() + done;
      float* out = samples.data() + done;
      instance.Run(&in, &out, static_cast<uint32_t>(std::min<size_t>(256, samples.size() - done)));
    }
    float peak = 0.0f;
    for (size_t i = samples.size() / 2; i < samples.size(); ++i) peak = std::max(peak, std::abs(samples[i]));
    const dsp::BiquadDesign d = dsp::DesignBassShelf(kRate, c.settings.frequencyHz, c.settings.gainDb);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * kTone / kRate);
    const std::complex<double> z2 = z1 * z1;
    const double gain = std::abs((d.b0 + d.b1 * z1 + d.b2 * z2) / (1.0 + d.a1 * z1 + d.a2 * z2));
    EXPECT_GT(amplitude * gain, 1.05) << c.settings.gainDb << " dB";
    EXPECT_NEAR(peak, amplitude * gain, 0.002 * amplitude * gain) << c.settings.gainDb << " dB";
  }
}

// After the input stops the output falls to exact 0.0f from N frames on (N
// the design's zerosToSilence), whatever the block sizes and through each of
// the float paths: the vector pass, converted blocks and single frames.
TEST(EngineInstanceTest, TheOutputFallsToExactZeroAfterTheInputStops) {
  const struct {
    Effect effect;
    int32_t channels;
    EffectSettings settings;
  } cases[] = {
      {Effect::kVariableFilters, 1, {1000, 24, 7, 30.0}},
      {Effect::kVariableFilters, 2, {10000, 6, 6, 1.0}},
      {Effect::kBassBoost, 2, {60, 15, 0, 1.0}},
  };
  for (const auto& c : cases) {
    dsp::BiquadState designed;
    HeadroomRun(designed, c.effect, c.settings, 44100, nullptr, 0, c.channels);
    const auto n = static_cast<size_t>(designed.zerosToSilence);
    const size_t sounding = 13000;
    const size_t frames = sounding + n + 3000;
    Planar samples(static_cast<size_t>(c.channels), std::vector<float>(frames, 0.0f));
    for (size_t i = 0; i < sounding; ++i) {
      const double phase = 2.0 * std::numbers::pi * c.settings.frequencyHz * static_cast<double>(i) / 44100;
      samples[0][i] = static_cast<float>(0.05 * std::sin(phase));
      samples.back()[i] = static_cast<float>(0.05 * std::cos(phase));
    }
    EngineInstance instance(c.effect, c.channels, 44100, c.settings);
    uint32_t seed = 99;
    for (size_t done = 0; done < frames;) {
      seed = seed * 1664525u + 1013904223u;
      const size_t sizes[] = {1, 5, 64, 256, 576, 1000};
      const size_t count = std::min(frames - done, sizes[(seed >> 24) % std::size(sizes)]);
      const float* in[2] = {samples[0].data() + done, samples.back().data() + done};
      float* out[2] = {samples[0].data() + done, samples.back().data() + done};
      instance.Run(in, out, static_cast<uint32_t>(count));
      done += count;
    }
    for (const std::vector<float>& channel : samples) {
      for (size_t f = sounding - 1 + n; f < frames; ++f) {
        ASSERT_EQ(channel[f], 0.0f) << "frame " << f << ", " << f - sounding + 1 << " after the input stopped";
      }
    }
  }
}

TEST(EngineInstanceTest, StartsAtTheStoresDefaults) {
  const EngineInstance instance(Effect::kBassBoost, 2, 44100);
  EXPECT_EQ(instance.settings().frequencyHz, 60);
  EXPECT_EQ(instance.settings().gainDb, 15);
  EXPECT_EQ(instance.settings().type, 0);
  EXPECT_EQ(instance.settings().q, 1.0);
}

}  // namespace
}  // namespace sonquet::adapters
