// Runs `frames` frames of the test signal through BassBoostProcess in host-
// sized buffers. Under callgrind, the difference between two frame counts is
// the instructions of the filtering alone: the signal is generated for the
// largest count every time, so setup costs the same whatever `frames` is.
//
//   sonquet_callgrind_driver <frames> <channels>
//   sonquet_callgrind_driver --block-frames    prints the buffer size, frames
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_signal.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/kernel.h"

namespace {
// One pass of the engine per call.
constexpr int32_t kHostBufferFrames = sonquet::dsp::kBlockFrames;
constexpr int32_t kMaxFrames = kHostBufferFrames * 128;
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--block-frames") == 0) {
    std::printf("%d\n", kHostBufferFrames);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <frames, at most %d> <channels: 1 or 2>\n", argv[0],
                 kMaxFrames);
    return 2;
  }
  const int32_t frames = std::atoi(argv[1]);
  const int channels = std::atoi(argv[2]);
  if (frames < 0 || frames > kMaxFrames || channels < 1 || channels > 2) return 2;

  std::vector<int16_t> samples = sonquet::bench::TestSignal(kMaxFrames, channels);
  sonquet::dsp::BiquadState state;
  const sonquet::dsp::BassBoostParams params{60, 15};
  // Designs once; the filtering below runs on unchanged parameters.
  sonquet::dsp::BassBoostProcess(state, params, samples.data(), 0, channels, 16,
                                 sonquet::bench::kSampleRate);
  for (int32_t done = 0; done < frames; done += kHostBufferFrames) {
    const int32_t count = frames - done < kHostBufferFrames ? frames - done : kHostBufferFrames;
    sonquet::dsp::BassBoostProcess(state, params, samples.data() + done * channels, count,
                                   channels, 16, sonquet::bench::kSampleRate);
  }
  // Keeps the output observable.
  int64_t sum = 0;
  for (int16_t s : samples) sum += s;
  std::printf("%lld\n", static_cast<long long>(sum));
  return 0;
}
