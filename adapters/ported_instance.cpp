#include "sonquet/adapters/ported_instance.h"

#include <cstddef>

namespace sonquet::adapters {

void PortedInstance::ConnectPort(uint64_t port, float* location) {
  const uint64_t channels = layout_.channelCount;
  if (port < channels) {
    inputs_[port] = location;
  } else if (port < 2 * channels) {
    outputs_[port - channels] = location;
  } else if (port < 2 * channels + layout_.controlCount) {
    controls_[port - 2 * channels] = location;
  }
}

EffectSettings PortedInstance::ReadControls() const {
  EffectSettings settings = DefaultSettings();
  auto control = [&](Control which) { return controls_[static_cast<std::size_t>(which)]; };
  if (const float* value = control(Control::kFrequency)) settings.frequencyHz = FrequencyFromControl(*value);
  if (const float* value = control(Control::kGain)) settings.gainDb = GainFromControl(*value);
  if (const float* value = control(Control::kType)) settings.type = TypeFromControl(*value);
  if (const float* value = control(Control::kQ)) settings.q = QFromControl(*value);
  return settings;
}

void PortedInstance::Run(uint64_t frameCount) {
  for (uint32_t c = 0; c < layout_.channelCount; ++c) {
    if (inputs_[c] == nullptr || outputs_[c] == nullptr) return;
  }
  engine_.SetSettings(ReadControls());
  // Hosts pass blocks far below 2^32 frames; a larger count runs in pieces.
  const float* inputs[dsp::kMaxChannels] = {inputs_[0], inputs_[1]};
  float* outputs[dsp::kMaxChannels] = {outputs_[0], outputs_[1]};
  while (frameCount > 0) {
    const uint32_t frames = frameCount > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(frameCount);
    engine_.Run(inputs, outputs, frames);
    for (uint32_t c = 0; c < layout_.channelCount; ++c) {
      inputs[c] += frames;
      outputs[c] += frames;
    }
    frameCount -= frames;
  }
}

}  // namespace sonquet::adapters
