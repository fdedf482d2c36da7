#pragma once
#include <bit>
#include <cstdint>

#include "sonquet/adapters/effect_settings.h"
#include "sonquet/adapters/engine_instance.h"

namespace sonquet::adapters {

// The port order every plug-in format shares: the audio inputs, the audio
// outputs, then the controls (frequency, gain and, for Variable Filters,
// type and Q).
enum class Control { kFrequency, kGain, kType, kQ };
inline constexpr uint32_t kMostControls = 4;

// The setting a control sets.
constexpr settings::Setting SettingOf(Control control) {
  switch (control) {
    case Control::kFrequency:
      return settings::Setting::kFrequency;
    case Control::kGain:
      return settings::Setting::kGain;
    case Control::kType:
      return settings::Setting::kType;
    case Control::kQ:
      break;
  }
  return settings::Setting::kQ;
}

// Bass Boost has the first two controls, Variable Filters all four.
constexpr uint32_t ControlCount(Effect effect) {
  return effect == Effect::kBassBoost ? 2 : kMostControls;
}

struct PortLayout {
  Effect effect;
  uint32_t channelCount;  // audio inputs, and as many outputs
  uint32_t controlCount;  // 2 for Bass Boost, 4 for Variable Filters
};

// An engine instance behind the ports a plug-in host connects: the host
// points each port at its buffer or value, then runs blocks.
class PortedInstance {
 public:
  PortedInstance(const PortLayout& layout, int32_t sampleRate)
      : layout_(layout),
        engine_(layout.effect, static_cast<int32_t>(layout.channelCount), sampleRate,
                PluginDefaults()) {}

  // Any thread the host runs from; stores the pointer only. A port beyond
  // the layout is ignored.
  void ConnectPort(uint64_t port, float* location);

  // Audio thread: reads each control once (an unconnected one stands at its
  // default), converts those whose value changed, redesigns when the
  // settings changed and filters. Nothing happens while an audio
  // port is unconnected. No allocation, no lock, no system call.
  void Run(uint64_t frameCount);

 private:
  void ReadControls();
  // Converts the controls whose bits changed; out of line, as most runs
  // change none.
  [[gnu::noinline]] void ApplyControls(const uint32_t (&bits)[kMostControls]);
  // Out of line, so a run of one frame pays none of its register saves.
  [[gnu::noinline]] void RunInPieces(uint64_t frameCount);

  PortLayout layout_;
  EngineInstance engine_;
  const float* inputs_[dsp::kMaxChannels] = {};
  float* outputs_[dsp::kMaxChannels] = {};
  static constexpr uint32_t kDefaultBits = 0x7FC00000;  // the quiet NaN
  static constexpr float kDefaultValue = std::bit_cast<float>(kDefaultBits);
  // An unconnected control reads the default, so a run tests no pointer.
  const float* controls_[kMostControls] = {&kDefaultValue, &kDefaultValue, &kDefaultValue,
                                           &kDefaultValue};
  // Each control's value as last converted, as bits, in which a NaN equals
  // itself. The start is NaN, which is the default.
  uint32_t controlBits_[kMostControls] = {kDefaultBits, kDefaultBits, kDefaultBits, kDefaultBits};
};

}  // namespace sonquet::adapters
