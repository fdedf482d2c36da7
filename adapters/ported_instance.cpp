/*
 * Numbers the host's ports as audio inputs, then audio outputs, then controls, and keeps a pointer
 * for each. Run filters only once every audio port in the layout is connected. It then reads every
 * control once as bits and converts only the controls that changed, which redesigns the engine.
 * Frame counts beyond 32 bits are run in pieces.
 */
#include "sonquet/adapters/ported_instance.h"

#include <bit>
#include <cstddef>

namespace sonquet::adapters {

void PortedInstance::ConnectPort(uint64_t port, float* location) {
  const uint64_t channels = layout_.channelCount;
  // For a stereo Variable Filters layout, ports 0–1 are inputs, 2–3 are outputs and 4–7 are
  // controls, so port 6 is the type.
  if (port < channels) {
    inputs_[port] = location;
  } else if (port < 2 * channels) {
    outputs_[port - channels] = location;
  } else if (port < 2 * channels + layout_.controlCount) {
    // Disconnecting a control (passing null) returns it to the NaN default, which converts to the
    // plug-in default.
    controls_[port - 2 * channels] = location != nullptr ? location : &kDefaultValue;
  }
}

[[gnu::always_inline]] inline void PortedInstance::ReadControls() {
  // Read once: the host may write them meanwhile. Most runs change none. All
  // four, written out: those past the layout's read the default and never
  // change.
  static_assert(kMostControls == 4);
  const uint32_t bits[kMostControls] = {
      std::bit_cast<uint32_t>(*controls_[0]), std::bit_cast<uint32_t>(*controls_[1]),
      std::bit_cast<uint32_t>(*controls_[2]), std::bit_cast<uint32_t>(*controls_[3])};
  // The OR is zero only when every bit pattern matches. A NaN control therefore counts as
  // unchanged, unlike a float comparison, where NaN never equals itself.
  const uint32_t changed = (bits[0] ^ controlBits_[0]) | (bits[1] ^ controlBits_[1]) |
                           (bits[2] ^ controlBits_[2]) | (bits[3] ^ controlBits_[3]);
  if (changed != 0) ApplyControls(bits);
}

void PortedInstance::ApplyControls(const uint32_t (&bits)[kMostControls]) {
  EffectSettings settings = engine_.settings();
  // Bass Boost stops at i = 2, so type and Q keep the engine's current values.
  for (uint32_t i = 0; i < layout_.controlCount; ++i) {
    if (bits[i] == controlBits_[i]) continue;
    controlBits_[i] = bits[i];
    const float value = std::bit_cast<float>(bits[i]);
    switch (static_cast<Control>(i)) {
      case Control::kFrequency:
        settings.frequencyHz = FrequencyFromControl(value);
        break;
      case Control::kGain:
        settings.gainDb = GainFromControl(value);
        break;
      case Control::kType:
        settings.type = TypeFromControl(value);
        break;
      case Control::kQ:
        settings.q = QFromControl(value);
        break;
    }
  }
  engine_.SetSettings(settings);
}

void PortedInstance::Run(uint64_t frameCount) {
  for (uint32_t c = 0; c < layout_.channelCount; ++c) {
    // If any audio pointer is null, the whole run is skipped: controls are not read and nothing is
    // written.
    if (inputs_[c] == nullptr || outputs_[c] == nullptr) return;
  }
  ReadControls();
  if (frameCount <= UINT32_MAX) {
    engine_.Run(inputs_, outputs_, static_cast<uint32_t>(frameCount));
    return;
  }
  RunInPieces(frameCount);
}

// Hosts pass blocks far below 2^32 frames; a larger count runs in pieces.
void PortedInstance::RunInPieces(uint64_t frameCount) {
  const float* inputs[dsp::kMaxChannels] = {inputs_[0], inputs_[1]};
  float* outputs[dsp::kMaxChannels] = {outputs_[0], outputs_[1]};
  while (frameCount > 0) {
    // For 2^32 + 5 frames, the first piece is UINT32_MAX frames and the second is 6.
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
