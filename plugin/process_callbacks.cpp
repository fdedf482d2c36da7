/*
 * Audio-thread adapters: each takes one snapshot of the shared parameters with relaxed loads and
 * passes it, along with the one filter state both effects share, to the engine's process function.
 * The engine's result is returned unchanged.
 */
#include <atomic>

#include "callbacks.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/variable_filters.h"
#include "sonquet/plugin/library_state.h"

namespace sonquet::plugin {

int32_t BassBoostProcessCallback(int16_t* samples, int32_t frameCount, int32_t channelCount,
                                 int32_t bitsPerSample, int32_t sampleRate) {
  // Read once: a dialog may change them at any moment; the change counts
  // from the next call.
  const settings::SharedParams& params = LibraryParams();
  // Each load is separate, so while a dialog is changing both values a call may see one new and
  // the other old.
  const dsp::BassBoostParams design{params.frequency.load(std::memory_order_relaxed),
                                    params.gain.load(std::memory_order_relaxed)};
  // Type and q are not read here: Bass Boost designs from frequency and gain alone.
  return dsp::BassBoostProcess(LibraryBiquadState(), design, samples, frameCount, channelCount,
                               bitsPerSample, sampleRate);
}

int32_t VariableFiltersProcessCallback(int16_t* samples, int32_t frameCount, int32_t channelCount,
                                       int32_t bitsPerSample, int32_t sampleRate) {
  const settings::SharedParams& params = LibraryParams();
  // Q is loaded here as well, because the host may write it through the descriptor's privateData
  // at any moment.
  const dsp::VariableFiltersParams design{params.frequency.load(std::memory_order_relaxed),
                                          params.gain.load(std::memory_order_relaxed),
                                          params.type.load(std::memory_order_relaxed),
                                          params.q.load(std::memory_order_relaxed)};
  return dsp::VariableFiltersProcess(LibraryBiquadState(), design, samples, frameCount,
                                     channelCount, bitsPerSample, sampleRate);
}

}  // namespace sonquet::plugin
