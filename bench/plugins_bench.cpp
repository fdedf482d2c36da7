// ns per sample of the LADSPA and LV2 plug-ins, driven through their entry
// points as a host drives them (instantiate, connect, run in blocks), beside
// a plain scalar float direct-form-I biquad, the floor a float host compares
// them with. Variable Filters, peaking 1 kHz +6 dB Q 0.7, no redesign.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_signal.h"

namespace {

using namespace sonquet;

constexpr std::size_t kFrames = 4096;  // per iteration, in blocks of the benchmark's size
constexpr float kControls[] = {1000.0f, 6.0f, 7.0f, 0.7f};  // frequency, gain, peaking, Q
constexpr unsigned long kMonoPlugin = 2;    // Variable Filters (mono)
constexpr unsigned long kStereoPlugin = 3;  // Variable Filters (stereo)

void* Open(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::abort();
  }
  return library;
}

// The test signal as float channels, full scale 1.0.
std::vector<std::vector<float>> Channels(int count) {
  const std::vector<int16_t> interleaved = bench::TestSignal(kFrames, count);
  std::vector<std::vector<float>> channels(static_cast<std::size_t>(count),
                                           std::vector<float>(kFrames));
  for (std::size_t f = 0; f < kFrames; ++f) {
    for (std::size_t c = 0; c < channels.size(); ++c) {
      channels[c][f] = static_cast<float>(interleaved[f * channels.size() + c]) / 32768.0f;
    }
  }
  return channels;
}

void ReportPerSample(benchmark::State& state, std::size_t channels) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kFrames * channels));
}

// The same peaking filter as plain float code: the textbook design and the
// direct form I, one channel.
void BM_FloatBiquad(benchmark::State& state) {
  const auto block = static_cast<std::size_t>(state.range(0));
  std::vector<std::vector<float>> channels = Channels(1);
  std::vector<float> out(kFrames);
  const double a = std::pow(10.0, 6.0 / 40.0);
  const double w = 2.0 * 3.141592653589793 * 1000.0 / bench::kSampleRate;
  const double alpha = std::sin(w) / (2.0 * 0.7);
  const double a0 = 1.0 + alpha / a;
  const float b0 = static_cast<float>((1.0 + alpha * a) / a0);
  const float b1 = static_cast<float>(-2.0 * std::cos(w) / a0);
  const float b2 = static_cast<float>((1.0 - alpha * a) / a0);
  const float a1 = b1;
  const float a2 = static_cast<float>((1.0 - alpha / a) / a0);
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (auto _ : state) {
    for (std::size_t start = 0; start < kFrames; start += block) {
      // A block's state lives in the caller's object, as in a plug-in.
      benchmark::DoNotOptimize(x1);
      const float* in = channels[0].data() + start;
      float* o = out.data() + start;
      for (std::size_t i = 0; i < block; ++i) {
        const float x = in[i];
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        o[i] = y;
      }
    }
    benchmark::ClobberMemory();
  }
  ReportPerSample(state, 1);
}

// Runs `run` over the signal in blocks, the audio ports connected per block
// as hosts with moving buffers do.
template <class Connect, class Run>
void RunBlocks(benchmark::State& state, std::size_t channelCount, Connect connect, Run run) {
  const auto block = static_cast<std::size_t>(state.range(0));
  std::vector<std::vector<float>> in = Channels(static_cast<int>(channelCount));
  std::vector<std::vector<float>> out(channelCount, std::vector<float>(kFrames));
  for (auto _ : state) {
    for (std::size_t start = 0; start < kFrames; start += block) {
      for (std::size_t c = 0; c < channelCount; ++c) {
        connect(c, in[c].data() + start);
        connect(channelCount + c, out[c].data() + start);
      }
      run(block);
    }
    benchmark::ClobberMemory();
  }
  ReportPerSample(state, channelCount);
}

void BM_Ladspa(benchmark::State& state, unsigned long plugin) {
  static void* library = Open(SONQUET_LADSPA_LIBRARY);
  const auto descriptorAt =
      reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library, "ladspa_descriptor"));
  const LADSPA_Descriptor* descriptor = descriptorAt(plugin);
  LADSPA_Handle instance = descriptor->instantiate(descriptor, bench::kSampleRate);
  const std::size_t channels = plugin == kStereoPlugin ? 2 : 1;
  float controls[4];
  for (std::size_t i = 0; i < 4; ++i) {
    controls[i] = kControls[i];
    descriptor->connect_port(instance, 2 * channels + i, &controls[i]);
  }
  RunBlocks(
      state, channels,
      [&](std::size_t port, float* data) { descriptor->connect_port(instance, port, data); },
      [&](std::size_t frames) { descriptor->run(instance, frames); });
  descriptor->cleanup(instance);
}

void BM_Lv2(benchmark::State& state, uint32_t plugin) {
  static void* library = Open(SONQUET_LV2_LIBRARY);
  const auto descriptorAt =
      reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2_descriptor"));
  const LV2_Descriptor* descriptor = descriptorAt(plugin);
  LV2_Handle instance = descriptor->instantiate(descriptor, bench::kSampleRate, "", nullptr);
  const uint32_t channels = plugin == kStereoPlugin ? 2 : 1;
  float controls[4];
  for (uint32_t i = 0; i < 4; ++i) {
    controls[i] = kControls[i];
    descriptor->connect_port(instance, 2 * channels + i, &controls[i]);
  }
  RunBlocks(
      state, channels,
      [&](std::size_t port, float* data) {
        descriptor->connect_port(instance, static_cast<uint32_t>(port), data);
      },
      [&](std::size_t frames) { descriptor->run(instance, static_cast<uint32_t>(frames)); });
  descriptor->cleanup(instance);
}

BENCHMARK(BM_FloatBiquad)->Arg(256)->Arg(1);
BENCHMARK_CAPTURE(BM_Ladspa, mono, kMonoPlugin)->Arg(256)->Arg(1);
BENCHMARK_CAPTURE(BM_Ladspa, stereo, kStereoPlugin)->Arg(256);
BENCHMARK_CAPTURE(BM_Lv2, mono, kMonoPlugin)->Arg(256)->Arg(1);
BENCHMARK_CAPTURE(BM_Lv2, stereo, kStereoPlugin)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
