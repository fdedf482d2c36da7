// Drives a module's process callback, as a host would through the
// descriptor, with any parameters the shared settings can hold (the dialog
// and the host's privateData write them unchecked) and any buffer format.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "sonquet/plugin/entry_point.h"
#include "sonquet/plugin/library_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const auto moduleIndex = input.Take<uint8_t>() % 2;
  auto& params = sonquet::plugin::LibraryParams();
  params.frequency = input.Take<int32_t>();
  params.gain = input.Take<int32_t>();
  const auto bitsPerSample = input.Take<int32_t>();
  const auto sampleRate = input.Take<int32_t>();
  // Mostly the formats that filter, sometimes anything.
  auto channels = static_cast<int32_t>(input.Take<uint8_t>() % 4);
  const auto frameLimit = input.Take<uint8_t>();
  params.type = input.Take<int32_t>();
  auto* module = OrvennaGetDSPModule(0, moduleIndex);
  if (moduleIndex == sonquet::plugin::kVariableFiltersModuleIndex) {
    // Written through the descriptor, as a host may: any double at all.
    const auto q = input.Take<double>();
    std::memcpy(module->privateData, &q, sizeof q);
  }

  std::vector<int16_t> samples(input.restSize() / sizeof(int16_t));
  if (!samples.empty()) std::memcpy(samples.data(), input.rest(), samples.size() * sizeof(int16_t));
  const int32_t wholeFrames = channels > 0 ? static_cast<int32_t>(samples.size()) / channels : 0;
  // A frame count of at most what the buffer holds (a host never passes
  // more); frameLimit 255 passes them all.
  const int32_t frames = frameLimit == 255 || frameLimit > wholeFrames ? wholeFrames : frameLimit;
  module->process(samples.data(), frames, channels, bitsPerSample, sampleRate);
  return 0;
}
