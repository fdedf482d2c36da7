#include <lv2/core/lv2.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

#include "plugins.h"

// The LV2 callbacks of the catalogue's plug-ins, each instance on its own engine.

namespace sonquet::lv2 {
namespace {

const adapters::PortLayout* LayoutOf(const LV2_Descriptor* descriptor);

// Main thread: allocates. Null for a rate that is not a whole number of Hz
// from 1 to 2^31 - 1.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char*,
                       const LV2_Feature* const*) {
  const adapters::PortLayout* layout = LayoutOf(descriptor);
  if (layout == nullptr || !(sampleRate >= 1.0 && sampleRate <= INT32_MAX)) return nullptr;
  const double whole = std::nearbyint(sampleRate);
  return new (std::nothrow) adapters::PortedInstance(*layout, static_cast<int32_t>(whole));
}

void ConnectPort(LV2_Handle handle, uint32_t port, void* location) {
  static_cast<adapters::PortedInstance*>(handle)->ConnectPort(port, static_cast<float*>(location));
}

void Run(LV2_Handle handle, uint32_t sampleCount) {
  static_cast<adapters::PortedInstance*>(handle)->Run(sampleCount);
}

void Cleanup(LV2_Handle handle) { delete static_cast<adapters::PortedInstance*>(handle); }

constexpr LV2_Descriptor Describe(const char* uri) {
  return LV2_Descriptor{
      .URI = uri,
      .instantiate = Instantiate,
      .connect_port = ConnectPort,
      .activate = nullptr,
      .run = Run,
      .deactivate = nullptr,
      .cleanup = Cleanup,
      .extension_data = nullptr,
  };
}

constinit const LV2_Descriptor kDescriptors[kPluginCatalogue.size()] = {
    Describe(kUris[0]), Describe(kUris[1]), Describe(kUris[2]), Describe(kUris[3])};
static_assert(std::size(kDescriptors) == kUris.size());

const adapters::PortLayout* LayoutOf(const LV2_Descriptor* descriptor) {
  for (std::size_t i = 0; i < kPluginCatalogue.size(); ++i) {
    if (descriptor == &kDescriptors[i]) return &kPluginCatalogue[i];
  }
  return nullptr;
}

}  // namespace
}  // namespace sonquet::lv2

// The library's one export. Any thread; null past the last plug-in.
extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(
    uint32_t index) {
  const auto& descriptors = sonquet::lv2::kDescriptors;
  return index < std::size(descriptors) ? &descriptors[index] : nullptr;
}
