#include "callbacks.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "sonquet/adapters/engine_instance.h"

namespace sonquet::ladspa {
namespace {

struct Instance {
  Instance(const PluginLayout& layout, int32_t sampleRate)
      : layout(layout),
        engine(layout.effect, static_cast<int32_t>(layout.channelCount), sampleRate) {}

  const PluginLayout& layout;
  adapters::EngineInstance engine;
  const LADSPA_Data* inputs[dsp::kMaxChannels] = {};
  LADSPA_Data* outputs[dsp::kMaxChannels] = {};
  // Unconnected controls keep their defaults.
  const LADSPA_Data* controls[kMostControls] = {};
};

adapters::EffectSettings ReadControls(const Instance& instance) {
  adapters::EffectSettings settings = adapters::DefaultSettings();
  auto control = [&](Control which) { return instance.controls[static_cast<std::size_t>(which)]; };
  if (const LADSPA_Data* value = control(Control::kFrequency)) {
    settings.frequencyHz = adapters::FrequencyFromControl(*value);
  }
  if (const LADSPA_Data* value = control(Control::kGain)) {
    settings.gainDb = adapters::GainFromControl(*value);
  }
  if (const LADSPA_Data* value = control(Control::kType)) {
    settings.type = adapters::TypeFromControl(*value);
  }
  if (const LADSPA_Data* value = control(Control::kQ)) {
    settings.q = adapters::QFromControl(*value);
  }
  return settings;
}

}  // namespace

LADSPA_Handle Instantiate(const LADSPA_Descriptor* descriptor, unsigned long sampleRate) {
  if (descriptor == nullptr || sampleRate == 0 || sampleRate > INT32_MAX) return nullptr;
  const auto* layout = static_cast<const PluginLayout*>(descriptor->ImplementationData);
  return new (std::nothrow) Instance(*layout, static_cast<int32_t>(sampleRate));
}

void ConnectPort(LADSPA_Handle handle, unsigned long port, LADSPA_Data* location) {
  auto& instance = *static_cast<Instance*>(handle);
  const unsigned long channels = instance.layout.channelCount;
  if (port < channels) {
    instance.inputs[port] = location;
  } else if (port < 2 * channels) {
    instance.outputs[port - channels] = location;
  } else if (port < 2 * channels + instance.layout.controlCount) {
    instance.controls[port - 2 * channels] = location;
  }
}

void Run(LADSPA_Handle handle, unsigned long sampleCount) {
  auto& instance = *static_cast<Instance*>(handle);
  for (unsigned long c = 0; c < instance.layout.channelCount; ++c) {
    if (instance.inputs[c] == nullptr || instance.outputs[c] == nullptr) return;
  }
  instance.engine.SetSettings(ReadControls(instance));
  // Hosts pass blocks far below 2^32 frames; a larger count runs in pieces.
  const LADSPA_Data* inputs[dsp::kMaxChannels] = {instance.inputs[0], instance.inputs[1]};
  LADSPA_Data* outputs[dsp::kMaxChannels] = {instance.outputs[0], instance.outputs[1]};
  while (sampleCount > 0) {
    const uint32_t frames = sampleCount > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sampleCount);
    instance.engine.Run(inputs, outputs, frames);
    for (unsigned long c = 0; c < instance.layout.channelCount; ++c) {
      inputs[c] += frames;
      outputs[c] += frames;
    }
    sampleCount -= frames;
  }
}

void Cleanup(LADSPA_Handle handle) { delete static_cast<Instance*>(handle); }

}  // namespace sonquet::ladspa
