#pragma once
#include <cstdint>
#include <functional>
#include <memory>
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

// A signal made as it is read, in buffers of the caller's size: interleaved;
// every channel carries the same signal except the demo's hi-hats, panned a
// little to each side. Construction finds the peak (a pass over the whole
// signal, calling `checkpoint` as it goes).
class SignalSource {
 public:
  SignalSource(SignalKind kind, const SignalOptions& options,
               const GenerationCheckpoint& checkpoint = {});
  ~SignalSource();
  SignalSource(const SignalSource&) = delete;
  SignalSource& operator=(const SignalSource&) = delete;

  int64_t frames() const { return frames_; }
  // The next frames, up to `frames`; returns how many, 0 at the end.
  int64_t Fill(int16_t* samples, int64_t frames);

 private:
  class Voice;
  SignalOptions options_;
  int64_t frames_;
  int64_t made_ = 0;
  double scale_ = 0.0;  // 0: silence, left as it is
  std::unique_ptr<Voice> voice_;
};

// The whole signal at once (short signals: tests and the demo).
std::vector<int16_t> GenerateSignal(SignalKind kind, const SignalOptions& options,
                                    const GenerationCheckpoint& checkpoint = {});

}  // namespace sonquet::host
