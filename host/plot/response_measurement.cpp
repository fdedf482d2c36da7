#include "plot/response_measurement.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>

#include "base/host_error.h"
#include "base/interruption.h"
#include "plot/built_in_engine.h"

// The method: periodic tones, two at a time. Each tone sits exactly on a
// bin of a period of N samples (a whole number of seconds, so a whole-Hz
// frequency is a bin of its own), so once the
// filter has settled the output repeats too and one period's FFT holds
// H(f) X(f) at those bins with no leakage. Dividing by the FFT of the
// rounded input actually sent removes the input's rounding. (Said of 16
// bits below; at 24 bits the same rounding is 256 times smaller.) The output's rounding
// (about 1/12 LSB^2 a sample, raised at low frequencies by the recursion)
// spreads over all N/2 bins, so a tone of amplitude A reads to a relative
// error near 2 / (A sqrt(12 N)) times that rise, A in the thousands and
// N = 2 s of samples or more. Two tones a run rather than all at once give each most of
// the 16 bits: with all at once the default shelf read up to 0.005 dB off
// its design at random around 20..160 Hz; two at a time it reads within
// 0.004 dB, smoothly, much of it the 0.003 dB by which the Q24 words
// themselves differ from the design near 20 Hz. An impulse could
// not: its response is rounded sample by sample, to about 0.02 dB over a
// long tail, and the same rounding recurs on every repeat.

namespace sonquet::host {
namespace {

constexpr int32_t kBlockFrames = 4096;  // the process command's default buffer
// The input peak leaves the output this far below full scale at the
// expected peak gain: tones adding up after the filter's phase shifts may
// still reach beyond it, which a clipped sample shows and a retry fixes.
constexpr double kOutputHeadroom = 0.5;
// Tones sent together: fewer give each a larger share of the 16 bits.
constexpr size_t kTonesPerRun = 2;
// A run has settled when its bins moved less than this, relative, since the
// period before (about 1e-4 dB), or when what a shrinking transient still
// has to move is less.
constexpr double kSettledChange = 1e-5;
constexpr double kMostSettlingSeconds = 120.0;
constexpr int kMostLevelRetries = 12;

struct FftwFree {
  void operator()(void* memory) const { fftw_free(memory); }
};
struct FftwPlanDestroy {
  void operator()(fftw_plan plan) const { fftw_destroy_plan(plan); }
};
using Plan = std::unique_ptr<std::remove_pointer_t<fftw_plan>, FftwPlanDestroy>;

// One period's spectrum at the measuring bins.
class PeriodSpectrum {
 public:
  explicit PeriodSpectrum(int64_t length)
      : samples_(fftw_alloc_real(static_cast<size_t>(length))),
        bins_(fftw_alloc_complex(static_cast<size_t>(length / 2 + 1))) {
    if (!samples_ || !bins_) throw RuntimeFailure("no memory for the FFT");
    plan_.reset(fftw_plan_dft_r2c_1d(static_cast<int>(length), samples_.get(), bins_.get(),
                                     FFTW_ESTIMATE));
    if (!plan_) throw RuntimeFailure("cannot plan the FFT");
  }

  std::vector<std::complex<double>> At(std::span<const int32_t> period,
                                       std::span<const int64_t> bins) {
    std::copy(period.begin(), period.end(), samples_.get());
    fftw_execute(plan_.get());
    std::vector<std::complex<double>> values;
    values.reserve(bins.size());
    for (const int64_t bin : bins) {
      values.emplace_back(bins_.get()[bin][0], bins_.get()[bin][1]);
    }
    return values;
  }

 private:
  std::unique_ptr<double[], FftwFree> samples_;
  std::unique_ptr<fftw_complex[], FftwFree> bins_;
  Plan plan_;
};

// e^(j 2 pi m / N) for m in 0..N-1: every tone's samples are read off it.
std::vector<std::complex<double>> TurnTable(int64_t length) {
  std::vector<std::complex<double>> table(static_cast<size_t>(length));
  for (int64_t m = 0; m < length; ++m) {
    table[static_cast<size_t>(m)] =
        std::polar(1.0, 2.0 * std::numbers::pi * static_cast<double>(m) /
                            static_cast<double>(length));
  }
  return table;
}

// e^(j 2 pi m / N) for any m >= 0 (m below N^2, far from overflow).
std::complex<double> TableTurn(std::span<const std::complex<double>> turns, int64_t m) {
  return turns[static_cast<size_t>(m % static_cast<int64_t>(turns.size()))];
}

// Calls visit(n, e^(j 2 pi bin n / N)) for each n of the period: a phasor
// turned by one step a sample, set again from the table every few thousand
// samples so its rounding cannot build up. Reading the table at every
// sample would jump about a table of megabytes.
template <typename Visit>
void ForEachTurn(std::span<const std::complex<double>> turns, int64_t bin, Visit visit) {
  constexpr int64_t kAnchorStride = 4096;
  const int64_t length = static_cast<int64_t>(turns.size());
  const std::complex<double> step = TableTurn(turns, bin);
  std::complex<double> turn;
  for (int64_t n = 0; n < length; ++n) {
    // Multiplied out: operator* would check every product for NaN.
    turn = n % kAnchorStride == 0
               ? TableTurn(turns, n * bin)
               : std::complex<double>(turn.real() * step.real() - turn.imag() * step.imag(),
                                      turn.real() * step.imag() + turn.imag() * step.real());
    visit(n, turn);
  }
}

// One tone per bin, with Newman's phases (pi k^2 / M) to keep the crest
// factor low; peak 1.
std::vector<double> MultiTone(std::span<const std::complex<double>> turns,
                              std::span<const int64_t> bins) {
  std::vector<double> sum(turns.size(), 0.0);
  const double tones = static_cast<double>(bins.size());
  for (size_t tone = 0; tone < bins.size(); ++tone) {
    const double phase = std::numbers::pi * static_cast<double>(tone * tone) / tones;
    const std::complex<double> shift = std::polar(1.0, phase);
    ForEachTurn(turns, bins[tone], [&](int64_t n, std::complex<double> turn) {
      sum[static_cast<size_t>(n)] += turn.real() * shift.real() - turn.imag() * shift.imag();
    });
  }
  double largest = 0.0;
  for (const double value : sum) largest = std::max(largest, std::abs(value));
  for (double& value : sum) value /= largest;
  return sum;
}

// |signal| <= 1 and peak below full scale: every value converts.
std::vector<int32_t> Rounded(std::span<const double> signal, double peak) {
  std::vector<int32_t> samples(signal.size());
  for (size_t n = 0; n < signal.size(); ++n) {
    samples[n] = static_cast<int32_t>(std::lround(signal[n] * peak));
  }
  return samples;
}

// Runs one period through the filter in player-sized buffers.
void ProcessPeriod(const MeasuredFilter& filter, std::span<int32_t> period) {
  for (size_t done = 0; done < period.size(); done += kBlockFrames) {
    const size_t frames = std::min<size_t>(kBlockFrames, period.size() - done);
    filter.process(period.data() + done, static_cast<int32_t>(frames));
  }
}

// The DFT of a period at a few bins, summed directly: cheaper than an FFT
// while the filter is still settling.
std::vector<std::complex<double>> DirectBins(std::span<const int32_t> period,
                                             std::span<const std::complex<double>> turns,
                                             std::span<const int64_t> bins) {
  std::vector<std::complex<double>> values;
  for (const int64_t bin : bins) {
    std::complex<double> value;
    ForEachTurn(turns, bin, [&](int64_t n, std::complex<double> turn) {
      value += static_cast<double>(period[static_cast<size_t>(n)]) * std::conj(turn);
    });
    values.push_back(value);
  }
  return values;
}

bool Clipped(std::span<const int32_t> period, int32_t fullScale) {
  return std::any_of(period.begin(), period.end(), [fullScale](int32_t sample) {
    return sample >= fullScale || sample <= -fullScale;
  });
}

// Whether a run whose bins moved by `change` (relative) in its last period,
// after `lastChange` in the one before, has settled. A transient shrinks by
// about the same ratio every period, so what it has left to move follows
// from the two. A change that no longer shrinks is the recursion's own
// rounding, which at a high rate keeps a narrow resonance's bins wandering
// by up to 3e-4 from period to period, or repeating a cycle of a few
// periods: waiting longer would gain nothing.
bool Settled(double change, double lastChange) {
  if (change < kSettledChange) return true;
  if (!std::isfinite(lastChange)) return false;
  const double ratio = change / lastChange;
  if (ratio >= 1.0) return true;
  return change * ratio / (1.0 - ratio) < kSettledChange;
}

double LargestChange(std::span<const std::complex<double>> before,
                     std::span<const std::complex<double>> after) {
  double largest = 0.0;
  for (size_t i = 0; i < after.size(); ++i) {
    const double size = std::abs(after[i]);
    const double change = std::abs(after[i] - before[i]);
    largest = std::max(largest, size > 0.0 ? change / size : (change > 0.0 ? 1.0 : 0.0));
  }
  return largest;
}

}  // namespace

MeasuredFilter SixteenBitProcess(plugin::DSPModule& module, int32_t sampleRate) {
  return {32767, [&module, sampleRate, buffer = std::vector<int16_t>()](
                     int32_t* samples, int32_t frames) mutable {
            buffer.assign(samples, samples + frames);
            module.process(buffer.data(), frames, 1, 16, sampleRate);
            std::copy(buffer.begin(), buffer.end(), samples);
          }};
}

MeasuredFilter TwentyFourBitPath(BuiltInEngine& engine, int32_t sampleRate) {
  return {(1 << 23) - 1, [&engine, sampleRate](int32_t* samples, int32_t frames) {
            engine.Process(samples, frames, 1, sampleRate);
          }};
}

std::vector<MeasuredPoint> MeasureResponse(plugin::DSPModule& module, int32_t sampleRate,
                                           std::span<const double> frequenciesHz,
                                           double peakGainDb, int32_t periodSeconds) {
  return MeasureResponse(SixteenBitProcess(module, sampleRate), sampleRate, frequenciesHz,
                         peakGainDb, periodSeconds);
}

std::vector<MeasuredPoint> MeasureResponse(const MeasuredFilter& filter, int32_t sampleRate,
                                           std::span<const double> frequenciesHz,
                                           double peakGainDb, int32_t periodSeconds) {
  const int64_t length = int64_t{sampleRate} * std::max(periodSeconds, 1);
  const double binHz = static_cast<double>(sampleRate) / static_cast<double>(length);
  std::vector<int64_t> bins;
  for (const double frequency : frequenciesHz) {
    // Bin 0's tone is a constant.
    bins.push_back(frequency == 0.0
                       ? 0
                       : std::clamp<int64_t>(std::llround(frequency / binHz), 1, length / 2 - 1));
  }
  std::sort(bins.begin(), bins.end());
  bins.erase(std::unique(bins.begin(), bins.end()), bins.end());

  PeriodSpectrum spectrum(length);
  const std::vector<std::complex<double>> turns = TurnTable(length);
  const int64_t mostPeriods =
      1 + static_cast<int64_t>(std::ceil(kMostSettlingSeconds * sampleRate / length));
  double peak = kOutputHeadroom * filter.fullScale / std::pow(10.0, std::max(peakGainDb, 0.0) / 20.0);
  std::vector<MeasuredPoint> points;
  points.reserve(bins.size());
  for (size_t first = 0; first < bins.size(); first += kTonesPerRun) {
    const std::span<const int64_t> group =
        std::span<const int64_t>(bins).subspan(first, std::min(kTonesPerRun, bins.size() - first));
    const std::vector<double> tones = MultiTone(turns, group);
    for (int attempt = 0;; ++attempt) {
      const std::vector<int32_t> input = Rounded(tones, peak);
      const std::vector<std::complex<double>> sent = spectrum.At(input, group);
      std::vector<int32_t> period(input.size());
      std::vector<std::complex<double>> settling;
      double lastChange = std::numeric_limits<double>::infinity();
      for (int64_t periods = 0; periods < mostPeriods; ++periods) {
        StopIfInterrupted();
        std::copy(input.begin(), input.end(), period.begin());
        ProcessPeriod(filter, period);
        std::vector<std::complex<double>> next = DirectBins(period, turns, group);
        const double change = settling.empty() ? std::numeric_limits<double>::infinity()
                                               : LargestChange(settling, next);
        const bool settled = Settled(change, lastChange);
        settling = std::move(next);
        lastChange = change;
        if (settled) break;
      }
      const std::vector<std::complex<double>> received = spectrum.At(period, group);
      if (Clipped(period, filter.fullScale) && attempt < kMostLevelRetries) {
        peak /= 2.0;
        continue;
      }
      for (size_t i = 0; i < group.size(); ++i) {
        const double ratio = std::abs(received[i]) / std::abs(sent[i]);
        points.push_back({static_cast<double>(group[i]) * binHz,
                          ratio > 0.0 ? 20.0 * std::log10(ratio)
                                      : -std::numeric_limits<double>::infinity()});
      }
      break;
    }
  }
  return points;
}

}  // namespace sonquet::host
