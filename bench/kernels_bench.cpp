// ns per sample of each kernel through the library's process path, against
// two references on the same buffer: the bare recursion (the latency floor of
// a 64-bit multiply, subtract and shift per sample) and a plain double
// direct-form-I biquad. Also the cost of one redesign.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_signal.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/biquad_design.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/stored_design.h"
#include "sonquet/dsp/variable_filters.h"

namespace {

using namespace sonquet;

constexpr std::size_t kFrames = 4608;  // eight passes of kBlockFrames
constexpr int32_t kFrequency = 60;
constexpr int32_t kGain = 15;

// A fresh copy of the signal for every iteration, so each run filters the
// same samples; the copy is in every benchmark alike.
class Buffer {
 public:
  explicit Buffer(int channels)
      : source_(bench::TestSignal(kFrames, channels)), work_(source_.size()) {}
  int16_t* Fresh() {
    std::memcpy(work_.data(), source_.data(), source_.size() * sizeof(int16_t));
    return work_.data();
  }
  std::size_t Samples() const { return source_.size(); }

 private:
  std::vector<int16_t> source_;
  std::vector<int16_t> work_;
};

void ReportPerSample(benchmark::State& state, std::size_t samples) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(samples));
}

void BM_BassBoost(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Buffer buffer(channels);
  dsp::BiquadState biquad;
  const dsp::BassBoostParams params{kFrequency, kGain};
  for (auto _ : state) {
    int16_t* samples = buffer.Fresh();
    dsp::BassBoostProcess(biquad, params, samples, kFrames, channels, 16, bench::kSampleRate);
    benchmark::DoNotOptimize(samples);
    benchmark::ClobberMemory();
  }
  ReportPerSample(state, buffer.Samples());
}
BENCHMARK(BM_BassBoost)->ArgName("channels")->Arg(1)->Arg(2);

// The 24-bit path on the same signal x 256: the vector pass on x86-64, the
// portable loop elsewhere.
void BM_BassBoost24(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const std::vector<int16_t> narrow = bench::TestSignal(kFrames, channels);
  std::vector<int32_t> source(narrow.size()), work(narrow.size());
  std::transform(narrow.begin(), narrow.end(), source.begin(), [](int16_t s) { return s * 256; });
  dsp::BiquadState biquad;
  const dsp::BassBoostParams params{kFrequency, kGain};
  for (auto _ : state) {
    std::memcpy(work.data(), source.data(), source.size() * sizeof(int32_t));
    int32_t* samples = work.data();
    dsp::BassBoostProcess24(biquad, params, samples, kFrames, channels, bench::kSampleRate);
    benchmark::DoNotOptimize(samples);
    benchmark::ClobberMemory();
  }
  ReportPerSample(state, source.size());
}
BENCHMARK(BM_BassBoost24)->ArgName("channels")->Arg(1)->Arg(2);

// Types 0..7 and one outside (the silence kernel).
void BM_VariableFilters(benchmark::State& state) {
  const int32_t type = static_cast<int32_t>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  Buffer buffer(channels);
  dsp::BiquadState biquad;
  const dsp::VariableFiltersParams params{1000, type <= 4 ? -3 : 6, type, 0.7};
  for (auto _ : state) {
    int16_t* samples = buffer.Fresh();
    dsp::VariableFiltersProcess(biquad, params, samples, kFrames, channels, 16,
                                bench::kSampleRate);
    benchmark::DoNotOptimize(samples);
    benchmark::ClobberMemory();
  }
  ReportPerSample(state, buffer.Samples());
}
BENCHMARK(BM_VariableFilters)
    ->ArgNames({"type", "channels"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2}});

// The floor: per channel y = (b0 x - a1 y) >> 24, one dependent multiply,
// subtract and shift per sample, written out as 16 bits. Two independent
// chains for stereo, spelled out so each stays in registers.
inline int64_t BareStep(int64_t b0, int64_t a1, int64_t y, int16_t& sample) {
  const int64_t x = int64_t{sample} * 256;
  const uint64_t acc =
      static_cast<uint64_t>(b0 * x) - static_cast<uint64_t>(a1) * static_cast<uint64_t>(y);
  y = static_cast<int64_t>(acc) >> 24;
  sample = static_cast<int16_t>(y >> 8);
  return y;
}

template <int kChannels>
void BareRecursion(const int64_t (&b0)[kChannels], const int64_t (&a1)[kChannels],
                   int64_t (&history)[kChannels], int16_t* samples, std::size_t frames) {
  if constexpr (kChannels == 1) {
    const int64_t b = b0[0], a = a1[0];
    int64_t y = history[0];
    for (std::size_t i = 0; i < frames; ++i) y = BareStep(b, a, y, samples[i]);
    history[0] = y;
  } else {
    const int64_t bl = b0[0], al = a1[0], br = b0[1], ar = a1[1];
    int64_t yl = history[0], yr = history[1];
    for (std::size_t i = 0; i < frames * 2; i += 2) {
      yl = BareStep(bl, al, yl, samples[i]);
      yr = BareStep(br, ar, yr, samples[i + 1]);
    }
    history[0] = yl;
    history[1] = yr;
  }
}

template <int kChannels>
void BM_BareRecursion(benchmark::State& state) {
  Buffer buffer(kChannels);
  dsp::BiquadState designed;
  dsp::StoreDesign(designed, dsp::DesignBassShelf(bench::kSampleRate, kFrequency, kGain));
  int64_t b0[kChannels];
  int64_t a1[kChannels];
  int64_t y[kChannels] = {};
  for (int ch = 0; ch < kChannels; ++ch) {
    b0[ch] = designed.b0;
    a1[ch] = designed.a1;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(b0);
    benchmark::DoNotOptimize(a1);
    int16_t* samples = buffer.Fresh();
    BareRecursion<kChannels>(b0, a1, y, samples, kFrames);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(samples);
    benchmark::ClobberMemory();
  }
  ReportPerSample(state, buffer.Samples());
}
BENCHMARK(BM_BareRecursion<1>)->Name("BM_BareRecursion/channels:1");
BENCHMARK(BM_BareRecursion<2>)->Name("BM_BareRecursion/channels:2");

// The same shelf as a double-precision direct-form-I biquad on int16, as
// code without a fixed-point engine would write it.
template <int kChannels>
void BM_DoubleBiquad(benchmark::State& state) {
  Buffer buffer(kChannels);
  const dsp::BiquadDesign d = dsp::DesignBassShelf(bench::kSampleRate, kFrequency, kGain);
  double x1[kChannels] = {}, x2[kChannels] = {}, y1[kChannels] = {}, y2[kChannels] = {};
  for (auto _ : state) {
    int16_t* samples = buffer.Fresh();
    for (std::size_t i = 0; i < kFrames; ++i) {
      for (int ch = 0; ch < kChannels; ++ch) {
        int16_t& s = samples[i * kChannels + static_cast<std::size_t>(ch)];
        const double x = s;
        const double y =
            d.b0 * x + d.b1 * x1[ch] + d.b2 * x2[ch] - d.a1 * y1[ch] - d.a2 * y2[ch];
        x2[ch] = x1[ch];
        x1[ch] = x;
        y2[ch] = y1[ch];
        y1[ch] = y;
        s = static_cast<int16_t>(std::clamp(y, -32768.0, 32767.0));
      }
    }
    benchmark::DoNotOptimize(samples);
    benchmark::ClobberMemory();
  }
  ReportPerSample(state, buffer.Samples());
}
BENCHMARK(BM_DoubleBiquad<1>)->Name("BM_DoubleBiquad/channels:1");
BENCHMARK(BM_DoubleBiquad<2>)->Name("BM_DoubleBiquad/channels:2");

// One redesign through the process path: the gain alternates, so every call
// designs and stores the words; no frames are filtered.
void BM_BassBoostRedesign(benchmark::State& state) {
  dsp::BiquadState biquad;
  int32_t gain = kGain;
  for (auto _ : state) {
    gain = gain == kGain ? kGain - 1 : kGain;
    dsp::BassBoostProcess(biquad, {kFrequency, gain}, nullptr, 0, 2, 16, bench::kSampleRate);
    benchmark::DoNotOptimize(biquad);
  }
}
BENCHMARK(BM_BassBoostRedesign);

void BM_VariableFiltersRedesign(benchmark::State& state) {
  const int32_t type = static_cast<int32_t>(state.range(0));
  dsp::BiquadState biquad;
  int32_t gain = 6;
  for (auto _ : state) {
    gain = gain == 6 ? 5 : 6;
    dsp::VariableFiltersProcess(biquad, {1000, gain, type, 0.7}, nullptr, 0, 2, 16,
                                bench::kSampleRate);
    benchmark::DoNotOptimize(biquad);
  }
}
BENCHMARK(BM_VariableFiltersRedesign)->ArgName("type")->DenseRange(0, 7);

}  // namespace

BENCHMARK_MAIN();
