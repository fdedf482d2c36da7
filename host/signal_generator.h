#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Test signals for trying the effects: each is made in double precision,
// scaled so its peak sits at the requested level, and rounded to 16 bits.
// The same options always give the same samples.

namespace sonquet::host {

enum class SignalKind {
  kSweep,    // logarithmic sine sweep, 20 Hz up to 20 kHz (or near Nyquist)
  kImpulse,  // one sample at the peak level, then silence
  kPink,     // pink noise (equal energy per octave)
  kDemo,     // a short bass-heavy clip: kick drum, bass line, hi-hats, a chord
};

std::optional<SignalKind> SignalKindNamed(std::string_view name);

struct SignalOptions {
  int32_t sampleRate = 44100;
  int32_t channels = 2;
  double seconds = 4.0;
  double peakDbfs = -20.0;  // the generated peak, dB below full scale
  uint32_t seed = 1;        // noise
};

// Called every so many frames while a signal is made; it may throw to stop.
using GenerationCheckpoint = std::function<void()>;

// Interleaved; every channel carries the same signal except the demo's
// hi-hats, panned a little to each side.
std::vector<int16_t> GenerateSignal(SignalKind kind, const SignalOptions& options,
                                    const GenerationCheckpoint& checkpoint = {});

}  // namespace sonquet::host
