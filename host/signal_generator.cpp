#include "signal_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "suggestion.h"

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

// Mono buffers, one value per frame (stereo demo: left and right).
using Track = std::vector<double>;

// A long signal takes seconds to make: often enough to stop promptly, rarely
// enough to cost nothing.
class Checkpoints {
 public:
  explicit Checkpoints(const GenerationCheckpoint& checkpoint) : checkpoint_(checkpoint) {}
  void At(size_t frame) const {
    if (frame % kFrames == 0 && checkpoint_) checkpoint_();
  }

 private:
  static constexpr size_t kFrames = 1 << 16;
  const GenerationCheckpoint& checkpoint_;
};

Track Sweep(const SignalOptions& o, size_t frames, const Checkpoints& checkpoints) {
  const double start = 20.0;
  const double end = std::min(20000.0, 0.45 * o.sampleRate);
  const double duration = static_cast<double>(frames) / o.sampleRate;
  const double rate = std::log(end / start);
  Track out(frames);
  for (size_t i = 0; i < frames; ++i) {
    checkpoints.At(i);
    const double t = static_cast<double>(i) / o.sampleRate;
    // Phase of an exponential chirp: the frequency at t is start * e^(rate t / duration).
    const double phase = kTwoPi * start * duration / rate * (std::exp(rate * t / duration) - 1.0);
    out[i] = std::sin(phase);
  }
  return out;
}

Track Impulse(size_t frames) {
  Track out(frames, 0.0);
  if (!out.empty()) out[0] = 1.0;
  return out;
}

// White noise through a sum of first-order filters whose response falls
// 3 dB per octave across the audio band.
Track Pink(const SignalOptions& o, size_t frames, const Checkpoints& checkpoints) {
  NoiseSource noise(o.seed);
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  Track out(frames);
  for (size_t i = 0; i < frames; ++i) {
    checkpoints.At(i);
    const double white = noise.Next();
    b0 = 0.99886 * b0 + white * 0.0555179;
    b1 = 0.99332 * b1 + white * 0.0750759;
    b2 = 0.96900 * b2 + white * 0.1538520;
    b3 = 0.86650 * b3 + white * 0.3104856;
    b4 = 0.55000 * b4 + white * 0.5329522;
    b5 = -0.7616 * b5 - white * 0.0168980;
    out[i] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
    b6 = white * 0.115926;
  }
  return out;
}

// 120 beats a minute: a kick on every beat, a bass note every two, closed
// hi-hats on the off-beats and a quiet chord under it all. Most of the
// energy sits below 150 Hz, where the bass boost and the filters act.
void Demo(const SignalOptions& o, size_t frames, Track& left, Track& right,
          const Checkpoints& checkpoints) {
  const double rate = o.sampleRate;
  const double beat = 0.5;
  const double bassNotes[] = {55.0, 55.0, 65.41, 49.0};  // A1 A1 C2 G1
  const double chord[] = {220.0, 261.63, 329.63};        // A minor
  NoiseSource noise(o.seed);
  double previousNoise = 0.0;
  left.assign(frames, 0.0);
  right.assign(frames, 0.0);
  double kickPhase = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    checkpoints.At(i);
    const double t = static_cast<double>(i) / rate;
    const double sinceBeat = std::fmod(t, beat);
    const auto beatIndex = static_cast<size_t>(t / beat);

    // Kick: a sine gliding from 110 Hz down to 45 Hz, decaying fast.
    const double kickFrequency = 45.0 + 65.0 * std::exp(-sinceBeat / 0.03);
    kickPhase += kTwoPi * kickFrequency / rate;
    if (sinceBeat < 1.0 / rate) kickPhase = 0.0;
    const double kick = std::sin(kickPhase) * std::exp(-sinceBeat / 0.12);

    // Bass: a fundamental with two weaker harmonics, plucked.
    const double note = bassNotes[(beatIndex / 2) % 4];
    const double sinceNote = std::fmod(t, 2.0 * beat);
    const double pluck = std::min(1.0, sinceNote / 0.005) * std::exp(-sinceNote / 0.6);
    const double bassPhase = kTwoPi * note * t;
    const double bass = pluck * (std::sin(bassPhase) + 0.35 * std::sin(2.0 * bassPhase) +
                                 0.15 * std::sin(3.0 * bassPhase));

    // Hi-hat: differenced noise (a crude high-pass) in 40 ms bursts.
    const double white = noise.Next();
    const double sinceOffBeat = std::fmod(t + beat / 2.0, beat);
    const double hat = (white - previousNoise) * std::exp(-sinceOffBeat / 0.015) *
                       (sinceOffBeat < 0.04 ? 1.0 : 0.0);
    previousNoise = white;

    double pad = 0.0;
    for (const double f : chord) pad += std::sin(kTwoPi * f * t);

    const double centre = 0.55 * kick + 0.4 * bass + 0.04 * pad;
    left[i] = centre + 0.06 * hat;
    right[i] = centre + 0.03 * hat;
  }
}

void ScaleToPeak(std::vector<Track*> tracks, double peakDbfs) {
  double peak = 0.0;
  for (const Track* track : tracks) {
    for (const double v : *track) peak = std::max(peak, std::abs(v));
  }
  if (peak == 0.0) return;
  const double scale = 32767.0 * std::pow(10.0, peakDbfs / 20.0) / peak;
  for (Track* track : tracks) {
    for (double& v : *track) v *= scale;
  }
}

int16_t ToSample(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768l, 32767l));
}

}  // namespace

std::optional<SignalKind> SignalKindNamed(std::string_view name) {
  if (SameName(name, "sweep")) return SignalKind::kSweep;
  if (SameName(name, "impulse")) return SignalKind::kImpulse;
  if (SameName(name, "pink")) return SignalKind::kPink;
  if (SameName(name, "demo")) return SignalKind::kDemo;
  return std::nullopt;
}

std::vector<int16_t> GenerateSignal(SignalKind kind, const SignalOptions& options,
                                    const GenerationCheckpoint& checkpoint) {
  const Checkpoints checkpoints(checkpoint);
  const auto frames = static_cast<size_t>(std::llround(options.seconds * options.sampleRate));
  Track left;
  Track right;
  switch (kind) {
    case SignalKind::kSweep:
      left = Sweep(options, frames, checkpoints);
      break;
    case SignalKind::kImpulse:
      left = Impulse(frames);
      break;
    case SignalKind::kPink:
      left = Pink(options, frames, checkpoints);
      break;
    case SignalKind::kDemo:
      Demo(options, frames, left, right, checkpoints);
      break;
  }
  const bool panned = !right.empty();
  ScaleToPeak(panned ? std::vector<Track*>{&left, &right} : std::vector<Track*>{&left},
              options.peakDbfs);

  const auto channels = static_cast<size_t>(options.channels);
  std::vector<int16_t> samples(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    checkpoints.At(i);
    for (size_t ch = 0; ch < channels; ++ch) {
      // Mono takes the left mix; channels past the second repeat the pair.
      const Track& track = (panned && ch % 2 == 1) ? right : left;
      samples[i * channels + ch] = ToSample(track[i]);
    }
  }
  return samples;
}

}  // namespace sonquet::host
