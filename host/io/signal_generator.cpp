#include "io/signal_generator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "base/suggestion.h"

namespace sonquet::host {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A small generator of our own, so a seed gives the same noise with every
// standard library.
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Uniform in [-1, 1).
  double Next() {
    state_ += 0x9E3779B97F4A7C15ull;  // splitmix64
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / 4503599627370496.0 - 1.0;  // 2^52
  }

 private:
  uint64_t state_;
};

// Every this many frames the checkpoint is called: often enough to stop
// promptly, rarely enough to cost nothing.
constexpr int64_t kCheckpointFrames = 1 << 16;

int16_t ToSample(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768l, 32767l));
}

}  // namespace

// Each kind's state, stepped a frame at a time, so that a signal of any
// length is made in a buffer of one size.
class SignalSource::Voice {
 public:
  Voice(SignalKind kind, const SignalOptions& options, int64_t frames)
      : kind_(kind), o_(options), frames_(frames), noise_(options.seed) {}

  bool panned() const { return kind_ == SignalKind::kDemo; }

  // The next frame's left and right values (the same unless panned).
  std::pair<double, double> Next() {
    const auto i = static_cast<size_t>(index_++);
    switch (kind_) {
      case SignalKind::kSweep: {
        const double value = Sweep(i);
        return {value, value};
      }
      case SignalKind::kImpulse: {
        const double value = i == 0 ? 1.0 : 0.0;
        return {value, value};
      }
      case SignalKind::kPink: {
        const double value = Pink();
        return {value, value};
      }
      case SignalKind::kDemo: return Demo(i);
    }
    return {0.0, 0.0};
  }

 private:
  double Sweep(size_t i) const {
    const double start = 20.0;
    const double end = std::min(20000.0, 0.45 * o_.sampleRate);
    const double duration = static_cast<double>(frames_) / o_.sampleRate;
    const double rate = std::log(end / start);
    const double t = static_cast<double>(i) / o_.sampleRate;
    // Phase of an exponential chirp: the frequency at t is start * e^(rate t / duration).
    const double phase = kTwoPi * start * duration / rate * (std::exp(rate * t / duration) - 1.0);
    return std::sin(phase);
  }

  // White noise through a sum of first-order filters whose response falls
  // 3 dB per octave across the audio band.
  double Pink() {
    const double white = noise_.Next();
    b_[0] = 0.99886 * b_[0] + white * 0.0555179;
    b_[1] = 0.99332 * b_[1] + white * 0.0750759;
    b_[2] = 0.96900 * b_[2] + white * 0.1538520;
    b_[3] = 0.86650 * b_[3] + white * 0.3104856;
    b_[4] = 0.55000 * b_[4] + white * 0.5329522;
    b_[5] = -0.7616 * b_[5] - white * 0.0168980;
    const double out = b_[0] + b_[1] + b_[2] + b_[3] + b_[4] + b_[5] + b_[6] + white * 0.5362;
    b_[6] = white * 0.115926;
    return out;
  }

  // 120 beats a minute: a kick on every beat, a bass note every two, closed
  // hi-hats on the off-beats and a quiet chord under it all. Most of the
  // energy sits below 150 Hz, where the bass boost and the filters act.
  std::pair<double, double> Demo(size_t i) {
    const double rate = o_.sampleRate;
    const double beat = 0.5;
    const double bassNotes[] = {55.0, 55.0, 65.41, 49.0};  // A1 A1 C2 G1
    const double chord[] = {220.0, 261.63, 329.63};        // A minor
    const double t = static_cast<double>(i) / rate;
    const double sinceBeat = std::fmod(t, beat);
    const auto beatIndex = static_cast<size_t>(t / beat);

    // Kick: a sine gliding from 110 Hz down to 45 Hz, decaying fast.
    const double kickFrequency = 45.0 + 65.0 * std::exp(-sinceBeat / 0.03);
    kickPhase_ += kTwoPi * kickFrequency / rate;
    if (sinceBeat < 1.0 / rate) kickPhase_ = 0.0;
    const double kick = std::sin(kickPhase_) * std::exp(-sinceBeat / 0.12);

    // Bass: a fundamental with two weaker harmonics, plucked.
    const double note = bassNotes[(beatIndex / 2) % 4];
    const double sinceNote = std::fmod(t, 2.0 * beat);
    const double pluck = std::min(1.0, sinceNote / 0.005) * std::exp(-sinceNote / 0.6);
    const double bassPhase = kTwoPi * note * t;
    const double bass = pluck * (std::sin(bassPhase) + 0.35 * std::sin(2.0 * bassPhase) +
                                 0.15 * std::sin(3.0 * bassPhase));

    // Hi-hat: differenced noise (a crude high-pass) in 40 ms bursts.
    const double white = noise_.Next();
    const double sinceOffBeat = std::fmod(t + beat / 2.0, beat);
    const double hat = (white - previousNoise_) * std::exp(-sinceOffBeat / 0.015) *
                       (sinceOffBeat < 0.04 ? 1.0 : 0.0);
    previousNoise_ = white;

    double pad = 0.0;
    for (const double f : chord) pad += std::sin(kTwoPi * f * t);

    const double centre = 0.55 * kick + 0.4 * bass + 0.04 * pad;
    return {centre + 0.06 * hat, centre + 0.03 * hat};
  }

  SignalKind kind_;
  SignalOptions o_;
  int64_t frames_;
  int64_t index_ = 0;
  NoiseSource noise_;
  double b_[7] = {};
  double previousNoise_ = 0.0;
  double kickPhase_ = 0.0;
};


std::optional<SignalKind> SignalKindNamed(std::string_view name) {
  if (SameName(name, "sweep")) return SignalKind::kSweep;
  if (SameName(name, "impulse")) return SignalKind::kImpulse;
  if (SameName(name, "pink")) return SignalKind::kPink;
  if (SameName(name, "demo")) return SignalKind::kDemo;
  return std::nullopt;
}

SignalSource::SignalSource(SignalKind kind, const SignalOptions& options,
                           const GenerationCheckpoint& checkpoint)
    : options_(options),
      frames_(std::max<int64_t>(0, std::llround(options.seconds * options.sampleRate))) {
  // The level needs the whole signal's peak: one pass to find it, and the
  // signal made again as it is read.
  Voice measure(kind, options, frames_);
  double peak = 0.0;
  for (int64_t i = 0; i < frames_; ++i) {
    if (i % kCheckpointFrames == 0 && checkpoint) checkpoint();
    const auto [left, right] = measure.Next();
    peak = std::max(peak, std::abs(left));
    if (measure.panned()) peak = std::max(peak, std::abs(right));
  }
  if (peak != 0.0) scale_ = 32767.0 * std::pow(10.0, options.peakDbfs / 20.0) / peak;
  voice_ = std::make_unique<Voice>(kind, options, frames_);
}

SignalSource::~SignalSource() = default;

int64_t SignalSource::Fill(int16_t* samples, int64_t frames) {
  const int64_t count = std::min(frames, frames_ - made_);
  const auto channels = static_cast<size_t>(options_.channels);
  for (int64_t i = 0; i < count; ++i) {
    const auto [left, right] = voice_->Next();
    const int16_t leftSample = ToSample(scale_ == 0.0 ? left : left * scale_);
    const int16_t rightSample = ToSample(scale_ == 0.0 ? right : right * scale_);
    int16_t* frame = samples + static_cast<size_t>(i) * channels;
    for (size_t ch = 0; ch < channels; ++ch) {
      // Mono takes the left mix; channels past the second repeat the pair.
      frame[ch] = ch % 2 == 1 ? rightSample : leftSample;
    }
  }
  made_ += count;
  return count;
}

std::vector<int16_t> GenerateSignal(SignalKind kind, const SignalOptions& options,
                                    const GenerationCheckpoint& checkpoint) {
  SignalSource source(kind, options, checkpoint);
  std::vector<int16_t> samples(static_cast<size_t>(source.frames() * options.channels));
  for (int64_t done = 0; done < source.frames(); done += kCheckpointFrames) {
    if (checkpoint) checkpoint();
    source.Fill(samples.data() + done * options.channels, kCheckpointFrames);
  }
  return samples;
}

}  // namespace sonquet::host
