#include "sonquet/adapters/engine_instance.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "signals.h"
#include "sonquet/adapters/pcm24.h"
#include "sonquet/dsp/bass_boost.h"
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

// The engine's 24-bit path on interleaved samples, with a state of its own
// that keeps its histories across designs, as the plug-ins' does.
std::vector<int32_t> ReferenceRun(const InstanceCase& c, std::vector<int32_t> samples) {
  dsp::BiquadState state;
  state.restartHistoriesOnRedesign = false;
  if (c.effect == Effect::kBassBoost) {
    dsp::BassBoostProcess24(state, {c.settings.frequencyHz, c.settings.gainDb}, samples.data(),
                            kFrames, c.channels, c.sampleRate);
  } else {
    dsp::VariableFiltersProcess24(
        state, {c.settings.frequencyHz, c.settings.gainDb, c.settings.type, c.settings.q},
        samples.data(), kFrames, c.channels, c.sampleRate);
  }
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

  std::vector<int32_t> reference = noise;
  dsp::BiquadState state;
  state.restartHistoriesOnRedesign = false;
  dsp::VariableFiltersProcess24(state, first, reference.data(), 1000, 1, 44100);
  dsp::VariableFiltersProcess24(state, second, reference.data() + 1000, kFrames - 1000, 1, 44100);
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

TEST(EngineInstanceTest, StartsAtTheStoresDefaults) {
  const EngineInstance instance(Effect::kBassBoost, 2, 44100);
  EXPECT_EQ(instance.settings().frequencyHz, 60);
  EXPECT_EQ(instance.settings().gainDb, 15);
  EXPECT_EQ(instance.settings().type, 0);
  EXPECT_EQ(instance.settings().q, 1.0);
}

}  // namespace
}  // namespace sonquet::adapters
