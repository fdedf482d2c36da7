#include <ladspa.h>

#include <array>
#include <cstddef>

#include "callbacks.h"

// The four plug-ins: Bass Boost and Variable Filters, each mono and stereo.
// Every table is constant data, so loading the library runs no code.

namespace sonquet::ladspa {
namespace {

using adapters::Effect;

// Stable for good: hosts store them in their presets.
constexpr unsigned long kFirstUniqueId = 0x534F51;

constexpr LADSPA_PortDescriptor kAudioIn = LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO;
constexpr LADSPA_PortDescriptor kAudioOut = LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO;
constexpr LADSPA_PortDescriptor kControlIn = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;

constexpr LADSPA_PortRangeHintDescriptor kBounded =
    LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;

struct ControlPort {
  const char* name;
  LADSPA_PortRangeHint hint;
};

// The hints can name no default of 60 Hz or 15 dB, the store's: 100 Hz is
// the nearest they name, and a flat 0 dB the one that cannot clip.
constexpr std::array<ControlPort, kMostControls> kControls = {{
    {"Frequency (Hz)",
     {kBounded | LADSPA_HINT_INTEGER | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_100,
      adapters::kMinFrequencyHz, adapters::kMaxFrequencyHz}},
    {"Gain (dB)",
     {kBounded | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_0, adapters::kMinGainDb,
      adapters::kMaxGainDb}},
    {"Type (0 global-preamp, 1 lowpass, 2 highpass, 3 bandpass, 4 notch, 5 lowshelf, "
     "6 highshelf, 7 peaking)",
     {kBounded | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_0, adapters::kMinType,
      adapters::kMaxType}},
    {"Q",
     {kBounded | LADSPA_HINT_DEFAULT_1, static_cast<LADSPA_Data>(adapters::kMinQ),
      static_cast<LADSPA_Data>(adapters::kMaxQ)}},
}};

constexpr std::array<const char*, 2> kMonoAudio = {"Input", "Output"};
constexpr std::array<const char*, 4> kStereoAudio = {"Input L", "Input R", "Output L",
                                                     "Output R"};

template <size_t kChannels, size_t kControlCount>
struct PortTables {
  static constexpr size_t kCount = 2 * kChannels + kControlCount;
  LADSPA_PortDescriptor descriptors[kCount];
  const char* names[kCount];
  LADSPA_PortRangeHint hints[kCount];
};

template <size_t kChannels, size_t kControlCount>
constexpr PortTables<kChannels, kControlCount> MakePorts(
    const std::array<const char*, 2 * kChannels>& audioNames) {
  PortTables<kChannels, kControlCount> ports{};
  for (size_t i = 0; i < 2 * kChannels; ++i) {
    ports.descriptors[i] = i < kChannels ? kAudioIn : kAudioOut;
    ports.names[i] = audioNames[i];
    ports.hints[i] = {0, 0.0f, 0.0f};
  }
  for (size_t i = 0; i < kControlCount; ++i) {
    ports.descriptors[2 * kChannels + i] = kControlIn;
    ports.names[2 * kChannels + i] = kControls[i].name;
    ports.hints[2 * kChannels + i] = kControls[i].hint;
  }
  return ports;
}

constexpr auto kBassBoostMonoPorts = MakePorts<1, 2>(kMonoAudio);
constexpr auto kBassBoostStereoPorts = MakePorts<2, 2>(kStereoAudio);
constexpr auto kVariableFiltersMonoPorts = MakePorts<1, 4>(kMonoAudio);
constexpr auto kVariableFiltersStereoPorts = MakePorts<2, 4>(kStereoAudio);

// Non-const: ImplementationData is a plain pointer. Nothing writes them.
constinit PluginLayout kBassBoostMono{Effect::kBassBoost, 1, 2};
constinit PluginLayout kBassBoostStereo{Effect::kBassBoost, 2, 2};
constinit PluginLayout kVariableFiltersMono{Effect::kVariableFilters, 1, 4};
constinit PluginLayout kVariableFiltersStereo{Effect::kVariableFilters, 2, 4};

template <class Ports>
constexpr LADSPA_Descriptor Describe(unsigned long idOffset, const char* label, const char* name,
                                     const Ports& ports, PluginLayout& layout) {
  return LADSPA_Descriptor{
      .UniqueID = kFirstUniqueId + idOffset,
      .Label = label,
      .Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE,
      .Name = name,
      .Maker = "sonquet",
      .Copyright = "None",
      .PortCount = Ports::kCount,
      .PortDescriptors = ports.descriptors,
      .PortNames = ports.names,
      .PortRangeHints = ports.hints,
      .ImplementationData = &layout,
      .instantiate = Instantiate,
      .connect_port = ConnectPort,
      .activate = nullptr,
      .run = Run,
      .run_adding = nullptr,
      .set_run_adding_gain = nullptr,
      .deactivate = nullptr,
      .cleanup = Cleanup,
  };
}

constinit const std::array<LADSPA_Descriptor, 4> kDescriptors = {
    Describe(0, "sonquet_bass_boost_mono", "sonquet Bass Boost (mono)", kBassBoostMonoPorts,
             kBassBoostMono),
    Describe(1, "sonquet_bass_boost_stereo", "sonquet Bass Boost (stereo)",
             kBassBoostStereoPorts, kBassBoostStereo),
    Describe(2, "sonquet_variable_filters_mono", "sonquet Variable Filters (mono)",
             kVariableFiltersMonoPorts, kVariableFiltersMono),
    Describe(3, "sonquet_variable_filters_stereo", "sonquet Variable Filters (stereo)",
             kVariableFiltersStereoPorts, kVariableFiltersStereo),
};

}  // namespace
}  // namespace sonquet::ladspa

// The library's one export. Any thread; null past the last plug-in.
extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(
    unsigned long index) {
  const auto& descriptors = sonquet::ladspa::kDescriptors;
  return index < descriptors.size() ? &descriptors[index] : nullptr;
}
