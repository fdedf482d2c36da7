#include <lv2/core/lv2.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

#include "plugins.h"
#include "sonquet/adapters/engine_instance.h"

// The LV2 callbacks of the four plug-ins, each instance on its own engine.

namespace sonquet::lv2 {
namespace {

struct Instance {
  Instance(const PluginLayout& layout, int32_t sampleRate)
      : layout(layout),
        engine(layout.effect, static_cast<int32_t>(layout.channelCount), sampleRate) {}

  const PluginLayout& layout;
  adapters::EngineInstance engine;
  const float* inputs[dsp::kMaxChannels] = {};
  float* outputs[dsp::kMaxChannels] = {};
  // Unconnected controls keep their defaults.
  const float* controls[kMostControls] = {};
};

adapters::EffectSettings ReadControls(const Instance& instance) {
  adapters::EffectSettings settings = adapters::DefaultSettings();
  auto control = [&](Control which) { return instance.controls[static_cast<std::size_t>(which)]; };
  if (const float* value = control(Control::kFrequency)) {
    settings.frequencyHz = adapters::FrequencyFromControl(*value);
  }
  if (const float* value = control(Control::kGain)) {
    settings.gainDb = adapters::GainFromControl(*value);
  }
  if (const float* value = control(Control::kType)) {
    settings.type = adapters::TypeFromControl(*value);
  }
  if (const float* value = control(Control::kQ)) {
    settings.q = adapters::QFromControl(*value);
  }
  return settings;
}

const PluginLayout* LayoutOf(const LV2_Descriptor* descriptor);

// Main thread: allocates. Null for a rate that is not a whole number of Hz
// from 1 to 2^31 - 1.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char*,
                       const LV2_Feature* const*) {
  const PluginLayout* layout = LayoutOf(descriptor);
  if (layout == nullptr || !(sampleRate >= 1.0 && sampleRate <= INT32_MAX)) return nullptr;
  const double whole = std::nearbyint(sampleRate);
  return new (std::nothrow) Instance(*layout, static_cast<int32_t>(whole));
}

// Any thread the host runs from; stores the pointer only.
void ConnectPort(LV2_Handle handle, uint32_t port, void* location) {
  auto& instance = *static_cast<Instance*>(handle);
  const uint32_t channels = instance.layout.channelCount;
  auto* data = static_cast<float*>(location);
  if (port < channels) {
    instance.inputs[port] = data;
  } else if (port < 2 * channels) {
    instance.outputs[port - channels] = data;
  } else if (port < 2 * channels + instance.layout.controlCount) {
    instance.controls[port - 2 * channels] = data;
  }
}

// Audio thread: reads the controls, redesigns when they changed, filters.
// No allocation, no lock, no system call.
void Run(LV2_Handle handle, uint32_t sampleCount) {
  auto& instance = *static_cast<Instance*>(handle);
  for (uint32_t c = 0; c < instance.layout.channelCount; ++c) {
    if (instance.inputs[c] == nullptr || instance.outputs[c] == nullptr) return;
  }
  instance.engine.SetSettings(ReadControls(instance));
  instance.engine.Run(instance.inputs, instance.outputs, sampleCount);
}

void Cleanup(LV2_Handle handle) { delete static_cast<Instance*>(handle); }

constexpr LV2_Descriptor Describe(const PluginLayout& layout) {
  return LV2_Descriptor{
      .URI = layout.uri,
      .instantiate = Instantiate,
      .connect_port = ConnectPort,
      .activate = nullptr,
      .run = Run,
      .deactivate = nullptr,
      .cleanup = Cleanup,
      .extension_data = nullptr,
  };
}

constinit const LV2_Descriptor kDescriptors[kPlugins.size()] = {
    Describe(kPlugins[0]), Describe(kPlugins[1]), Describe(kPlugins[2]), Describe(kPlugins[3])};

const PluginLayout* LayoutOf(const LV2_Descriptor* descriptor) {
  for (std::size_t i = 0; i < kPlugins.size(); ++i) {
    if (descriptor == &kDescriptors[i]) return &kPlugins[i];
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
