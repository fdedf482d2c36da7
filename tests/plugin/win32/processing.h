#pragma once
// Buffers through a descriptor's process callback, and the responses the
// shared reference vectors describe.
#include <cstdint>
#include <vector>

#include "reference_vectors.h"
#include "sonquet/plugin/dsp_module.h"

namespace sonquet::hosttest {

// Filters `samples` in place as one call of interleaved frames; returns the
// callback's result.
int32_t Process(const plugin::DSPModule& module, std::vector<int16_t>& samples,
                int32_t channels = 1, int32_t sampleRate = test::reference::kSampleRate);

// Makes the next call at the reference rate design afresh, from cleared
// histories: a call at another rate, with no samples, redesigns too.
void RestartHistories(const plugin::DSPModule& module);

// From cleared histories: `length` samples after an impulse of
// kImpulseHeight.
std::vector<int16_t> ImpulseResponse(const plugin::DSPModule& module, std::size_t length);

// From cleared histories: the checksum of the reference noise filtered as
// mono or stereo frames.
uint64_t NoiseChecksum(const plugin::DSPModule& module, int32_t channels);

}  // namespace sonquet::hosttest
