// The noise the 24-bit path adds, reported as counters rather than timed:
// white noise through BassBoostProcess24 / VariableFiltersProcess24 against
// an ideal, the same Q24 words run in double precision on the same samples.
// In the steady state, the output's error power over that of the ideal
// rounded to the 24-bit grid (nearest, halves to even), in dB:
// above_rounding_dB = 0 is a perfectly rounded output of those words, +6.0 a
// floored one. scripts/fidelity.py measures the same through sonquet-host,
// beside sox and ffmpeg (docs/fidelity.md).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/variable_filters.h"

namespace {

using namespace sonquet;

constexpr int32_t kBassBoost = -1;  // in place of a Variable Filters type
constexpr int32_t kBlock = 4096;    // frames a process call
constexpr double kNoiseRms = 8388608.0 * 0.031622776601683794;  // -30 dBFS at 24-bit scale

struct Setting {
  const char* name;
  int32_t type;  // kBassBoost or a FilterType
  int32_t sampleRate, frequencyHz, gainDb;
  double q;
};

// The defaults, low corners at high rates, where the recursion's gain is
// largest, and two everyday settings whose poles lie mid-band.
constexpr Setting kSettings[] = {
    {"Bass Boost 60 Hz +15 dB, 44.1 kHz", kBassBoost, 44100, 60, 15, 0.0},
    {"Bass Boost 20 Hz +15 dB, 96 kHz", kBassBoost, 96000, 20, 15, 0.0},
    {"lowpass 30 Hz Q 10, 96 kHz", 1, 96000, 30, 0, 10.0},
    {"peaking 50 Hz +24 dB Q 30, 96 kHz", 7, 96000, 50, 24, 30.0},
    {"peaking 2500 Hz -6 dB Q 0.7, 44.1 kHz", 7, 44100, 2500, -6, 0.7},
    {"lowpass 5000 Hz Q 0.71, 44.1 kHz", 1, 44100, 5000, 0, 0.71},
};

void Process(const Setting& s, dsp::BiquadState& state, int32_t* samples, int32_t frames) {
  if (s.type == kBassBoost) {
    dsp::BassBoostProcess24(state, {s.frequencyHz, s.gainDb}, samples, frames, 1, s.sampleRate);
  } else {
    dsp::VariableFiltersProcess24(state, {s.frequencyHz, s.gainDb, s.type, s.q}, samples, frames,
                                  1, s.sampleRate);
  }
}

// b0, b1, b2, a1, a2 as the setting's kernel runs them, / 2^24: the words a
// type leaves undefined are those its kernel substitutes (tests/dsp/sample_step.h).
struct Terms {
  double b0, b1, b2, a1, a2;
};

Terms TermsAsRun(const Setting& s, const dsp::BiquadState& state) {
  constexpr double kUnit = 1.0 / 16777216.0;
  Terms t{state.b0 * kUnit, state.b1 * kUnit, state.b2 * kUnit, state.a1 * kUnit,
          state.a2 * kUnit};
  switch (s.type) {
    case 0: t = {t.b0, 0.0, 0.0, 0.0, 0.0}; break;  // global preamp: b0 alone
    case 1: case 2: case 4: t.b2 = t.b0; break;     // lowpass, highpass, notch
    case 3: t.b1 = 0.0; t.b2 = -t.b0; break;        // bandpass
    case 7: t.b1 = t.a1; break;                     // peaking
    default: break;                                 // Bass Boost, the shelves
  }
  return t;
}

void BM_NoiseAboveRounding(benchmark::State& bench) {
  const Setting& s = kSettings[bench.range(0)];
  dsp::BiquadState state;
  int32_t none = 0;
  Process(s, state, &none, 0);  // designs
  const Terms t = TermsAsRun(s, state);
  // Measured once the error has settled, past a quarter of N (8 times a
  // bound on the slowest pole's time constant) and a tenth of a second,
  // over 2^20 samples or N, so a narrow resonance's noise is averaged over
  // many of its time constants.
  const int32_t warm = std::max(s.sampleRate / 10, state.zerosToSilence / 4);
  const int32_t measured = std::max(int32_t{1} << 20, state.zerosToSilence);
  const auto total = static_cast<std::size_t>(warm) + static_cast<std::size_t>(measured);

  std::mt19937 random(1);
  std::normal_distribution<double> gauss(0.0, kNoiseRms);
  std::vector<int32_t> input(total);
  for (int32_t& x : input) {
    x = static_cast<int32_t>(std::clamp(std::nearbyint(gauss(random)), -8388607.0, 8388607.0));
  }
  std::vector<int32_t> output(total);
  double error = 0.0, rounding = 0.0;
  for (auto _ : bench) {
    dsp::BiquadState run = state;
    output = input;
    for (std::size_t at = 0; at < total; at += kBlock) {
      const auto frames = static_cast<int32_t>(std::min<std::size_t>(kBlock, total - at));
      Process(s, run, output.data() + at, frames);
    }
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    error = rounding = 0.0;
    for (std::size_t i = 0; i < total; ++i) {
      const double x = input[i];
      const double y = t.b0 * x + t.b1 * x1 + t.b2 * x2 - t.a1 * y1 - t.a2 * y2;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      if (i < static_cast<std::size_t>(warm)) continue;
      const double e = output[i] - y, r = std::nearbyint(y) - y;
      error += e * e;
      rounding += r * r;
    }
    benchmark::DoNotOptimize(error);
  }
  bench.counters["above_rounding_dB"] = 10.0 * std::log10(error / rounding);
  bench.counters["error_dBFS"] = 10.0 * std::log10(error / measured) - 20.0 * std::log10(8388608.0);
  bench.counters["N"] = state.zerosToSilence;
  bench.SetLabel(s.name);
}
BENCHMARK(BM_NoiseAboveRounding)
    ->DenseRange(0, static_cast<int>(std::size(kSettings)) - 1)
    ->ArgName("setting")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
