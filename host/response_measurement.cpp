#include "response_measurement.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <numbers>

#include "host_error.h"

// The method: periodic tones, two at a time. Each tone sits exactly on a
// bin of a period of N samples (N a power of two, 2 s or more), so once the
// filter has settled the output repeats too and one period's FFT holds
// H(f) X(f) at those bins with no leakage. Dividing by the FFT of the 16-bit
// input actually sent removes the input's rounding. The output's rounding
// (about 1/12 LSB^2 a sample, raised at low frequencies by the recursion)
// spreads over all N/2 bins, so a tone of amplitude A reads to a relative
// error near 2 / (A sqrt(12 N)) times that rise: with A in the thousands and
// N = 2^17, under 0.001 dB at 20 Hz for the default shelf, below the 0.003 dB
// by which the Q24 words differ from the double design. Two tones a run
// rather than all at once give each most of the 16 bits. An impulse could
// not: its response is rounded sample by sample, to about 0.02 dB over a
// long tail, and the same rounding recurs on every repeat.

namespace sonquet::host {
namespace {

constexpr double kLeastPeriodSeconds = 2.0;
constexpr int32_t kBlockFrames = 4096;  // the process command's default buffer
// The input peak leaves the output this far below full scale at the
// expected peak gain: tones adding up after the filter's phase shifts may
// still reach beyond it, which a clipped sample shows and a retry fixes.
constexpr double kOutputHeadroom = 0.5;
// Tones sent together: fewer give each a larger share of the 16 bits.
constexpr size_t kTonesPerRun = 2;
constexpr int32_t kFullScale = 32767;
// A period whose bins moved less than this, relative, since the one before
// counts as settled (about 1e-5 dB).
constexpr double kSettledChange = 1e-6;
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

  std::vector<std::complex<double>> At(std::span<const int16_t> period,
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

int64_t PeriodLength(int32_t sampleRate) {
  int64_t length = 1;
  while (length < kLeastPeriodSeconds * sampleRate) length *= 2;
  return length;
}

// One tone per bin, with Newman's phases (pi k^2 / M) to keep the crest
// factor low; peak 1.
std::vector<double> MultiTone(int64_t length, std::span<const int64_t> bins) {
  std::vector<double> sum(static_cast<size_t>(length), 0.0);
  const double tones = static_cast<double>(bins.size());
  const double radiansPerStep = 2.0 * std::numbers::pi / static_cast<double>(length);
  for (size_t tone = 0; tone < bins.size(); ++tone) {
    const double phase = std::numbers::pi * static_cast<double>(tone * tone) / tones;
    for (int64_t n = 0; n < length; ++n) {
      // Reduced to one turn in integers, so late samples keep their accuracy.
      const int64_t step = (n * bins[tone]) % length;
      sum[static_cast<size_t>(n)] += std::cos(radiansPerStep * static_cast<double>(step) + phase);
    }
  }
  double largest = 0.0;
  for (const double value : sum) largest = std::max(largest, std::abs(value));
  for (double& value : sum) value /= largest;
  return sum;
}

std::vector<int16_t> Rounded(std::span<const double> signal, double peak) {
  std::vector<int16_t> samples(signal.size());
  for (size_t n = 0; n < signal.size(); ++n) {
    samples[n] = static_cast<int16_t>(std::lround(signal[n] * peak));
  }
  return samples;
}

// Runs one period through process in player-sized buffers.
void ProcessPeriod(plugin::DSPModule& module, std::span<int16_t> period, int32_t sampleRate) {
  for (size_t done = 0; done < period.size(); done += kBlockFrames) {
    const size_t frames = std::min<size_t>(kBlockFrames, period.size() - done);
    module.process(period.data() + done, static_cast<int32_t>(frames), 1, 16, sampleRate);
  }
}

bool Clipped(std::span<const int16_t> period) {
  return std::any_of(period.begin(), period.end(), [](int16_t sample) {
    return sample >= kFullScale || sample <= -kFullScale;
  });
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

std::vector<double> LogSpacedFrequencies(double lowestHz, int32_t sampleRate, int32_t perOctave) {
  std::vector<double> frequencies;
  const double half = sampleRate / 2.0;
  for (int32_t step = 0;; ++step) {
    const double frequency = lowestHz * std::exp2(static_cast<double>(step) / perOctave);
    if (frequency >= half) break;
    frequencies.push_back(frequency);
  }
  return frequencies;
}

std::vector<MeasuredPoint> MeasureResponse(plugin::DSPModule& module, int32_t sampleRate,
                                           std::span<const double> frequenciesHz,
                                           double peakGainDb) {
  const int64_t length = PeriodLength(sampleRate);
  const double binHz = static_cast<double>(sampleRate) / static_cast<double>(length);
  std::vector<int64_t> bins;
  for (const double frequency : frequenciesHz) {
    bins.push_back(std::clamp<int64_t>(std::llround(frequency / binHz), 1, length / 2 - 1));
  }
  std::sort(bins.begin(), bins.end());
  bins.erase(std::unique(bins.begin(), bins.end()), bins.end());

  PeriodSpectrum spectrum(length);
  const int64_t mostPeriods =
      1 + static_cast<int64_t>(std::ceil(kMostSettlingSeconds * sampleRate / length));
  double peak = kOutputHeadroom * kFullScale / std::pow(10.0, std::max(peakGainDb, 0.0) / 20.0);
  std::vector<MeasuredPoint> points;
  points.reserve(bins.size());
  for (size_t first = 0; first < bins.size(); first += kTonesPerRun) {
    const std::span<const int64_t> group =
        std::span<const int64_t>(bins).subspan(first, std::min(kTonesPerRun, bins.size() - first));
    const std::vector<double> tones = MultiTone(length, group);
    for (int attempt = 0;; ++attempt) {
      const std::vector<int16_t> input = Rounded(tones, peak);
      const std::vector<std::complex<double>> sent = spectrum.At(input, group);
      std::vector<int16_t> period(input.size());
      std::vector<std::complex<double>> received;
      for (int64_t periods = 0; periods < mostPeriods; ++periods) {
        std::copy(input.begin(), input.end(), period.begin());
        ProcessPeriod(module, period, sampleRate);
        std::vector<std::complex<double>> next = spectrum.At(period, group);
        const bool settled = !received.empty() && LargestChange(received, next) < kSettledChange;
        received = std::move(next);
        if (settled) break;
      }
      if (Clipped(period) && attempt < kMostLevelRetries) {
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
