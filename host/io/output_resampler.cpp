/*
 * Wraps one soxr resampler that takes interleaved 16-bit or float input and gives interleaved
 * float output. The output is passed to a callback in pieces of at most kPieceFrames frames, held
 * in output_. Process feeds soxr until it has taken all the input, and Flush drains the filter
 * after the input has ended. Any soxr error is thrown as a RuntimeFailure.
 */
#include "io/output_resampler.h"

#include <soxr.h>

#include <string>

#include "base/host_error.h"

namespace sonquet::host {
namespace {

// output_ holds kPieceFrames × channels floats, for example 16384 for stereo.
constexpr size_t kPieceFrames = 8192;

void ThrowIfFailed(soxr_error_t error) {
  if (error != nullptr) throw RuntimeFailure(std::string("resampling failed: ") + error);
}

}  // namespace

OutputResampler::OutputResampler(int32_t inputRate, int32_t outputRate, int32_t channels,
                                 bool floatInput)
    : channels_(channels), output_(kPieceFrames * static_cast<size_t>(channels)) {
  const soxr_io_spec_t io =
      soxr_io_spec(floatInput ? SOXR_FLOAT32_I : SOXR_INT16_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  soxr_error_t error = nullptr;
  resampler_ = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels), &error, &io,
                           &quality, nullptr);
  if (resampler_ == nullptr) ThrowIfFailed(error != nullptr ? error : "cannot start");
}

OutputResampler::~OutputResampler() { soxr_delete(resampler_); }

void OutputResampler::Process(const int16_t* samples, int64_t frames, const Emit& emit) {
  // Both overloads become bytes plus a sample width, so one loop handles either type.
  ProcessBytes(reinterpret_cast<const unsigned char*>(samples), sizeof *samples, frames, emit);
}

void OutputResampler::Process(const float* samples, int64_t frames, const Emit& emit) {
  ProcessBytes(reinterpret_cast<const unsigned char*>(samples), sizeof *samples, frames, emit);
}

void OutputResampler::ProcessBytes(const unsigned char* samples, size_t sampleBytes,
                                   int64_t frames, const Emit& emit) {
  auto left = static_cast<size_t>(frames);
  // soxr takes what input it can per call, so output is drained until all
  // of it is in.
  while (left > 0) {
    size_t used = 0;
    size_t made = 0;
    ThrowIfFailed(soxr_process(resampler_, samples, left, &used, output_.data(), kPieceFrames,
                               &made));
    // A call that neither takes input nor makes output would loop forever, so it is treated as a
    // failure.
    if (used == 0 && made == 0) ThrowIfFailed("no progress");
    if (made > 0) emit(output_.data(), static_cast<int64_t>(made));
    // used counts frames, so 100 stereo 16-bit frames advance 100 × 2 × 2 = 400 bytes.
    samples += used * static_cast<size_t>(channels_) * sampleBytes;
    left -= used;
  }
}

void OutputResampler::Flush(const Emit& emit) {
  for (;;) {
    size_t made = 0;
    // Null input tells soxr the input has ended; calls repeat until no output remains.
    ThrowIfFailed(soxr_process(resampler_, nullptr, 0, nullptr, output_.data(), kPieceFrames,
                               &made));
    if (made == 0) return;
    emit(output_.data(), static_cast<int64_t>(made));
  }
}

}  // namespace sonquet::host
