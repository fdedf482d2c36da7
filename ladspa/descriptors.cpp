/*
 * Builds the LADSPA descriptors at compile time from the plug-in catalogue and hands them out
 * through ladspa_descriptor. For each catalogue entry, PortTables holds the kinds, names and range
 * hints of its ports, in this order: audio inputs, audio outputs, controls. MakePorts fills those
 * tables, and Describe points a descriptor at them, at the entry's layout and at the shared
 * callbacks. DescribeAll expands one descriptor per catalogue index, with unique IDs counting up
 * from kFirstUniqueId.
 */
#include <ladspa.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "callbacks.h"
#include "sonquet/adapters/plugin_catalogue.h"

// The four plug-ins of the catalogue: Bass Boost and Variable Filters, each
// mono and stereo. Every table is constant data, so loading the library
// runs no code.

namespace sonquet::ladspa {
namespace {

using adapters::kPluginCatalogue;

// Stable for good: hosts store them in their presets.
constexpr unsigned long kFirstUniqueId = 0x534F51;

constexpr LADSPA_PortDescriptor kAudioIn = LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO;
constexpr LADSPA_PortDescriptor kAudioOut = LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO;
constexpr LADSPA_PortDescriptor kControlIn = LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL;

// The hint naming a plug-in default: the settings table keeps only values
// the hints can name (a value with no hint stops the build here).
constexpr LADSPA_PortRangeHintDescriptor DefaultHint(double value) {
  // The comparisons are exact, so the setting's default must equal one of these values exactly.
  if (value == 0.0) return LADSPA_HINT_DEFAULT_0;
  if (value == 1.0) return LADSPA_HINT_DEFAULT_1;
  if (value == 100.0) return LADSPA_HINT_DEFAULT_100;
  if (value == 440.0) return LADSPA_HINT_DEFAULT_440;
  std::abort();
}

// Bounds come from the setting's lowest and highest values; whole settings add the integer hint
// and logarithmic ones the logarithmic hint.
constexpr LADSPA_PortRangeHint HintOf(Control control) {
  const settings::SettingInfo& info = settings::Info(adapters::SettingOf(control));
  LADSPA_PortRangeHintDescriptor hint =
      LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE | DefaultHint(info.pluginDefault);
  if (info.whole) hint |= LADSPA_HINT_INTEGER;
  if (info.logarithmic) hint |= LADSPA_HINT_LOGARITHMIC;
  return {hint, static_cast<LADSPA_Data>(info.lowest), static_cast<LADSPA_Data>(info.highest)};
}

// A variable template gives each control name static storage, so the c_str() pointers kept in
// kControlNames stay valid.
template <std::size_t kControl>
constexpr adapters::FixedText kControlName = adapters::ControlName(static_cast<Control>(kControl));

// Indexed by control number; MakePorts takes the first controlCount of them, so every plug-in
// lists its controls in the same order.
constexpr std::array<const char*, kMostControls> kControlNames = {
    kControlName<0>.c_str(), kControlName<1>.c_str(), kControlName<2>.c_str(),
    kControlName<3>.c_str()};

constexpr std::array<const char*, 2> kMonoAudio = {"Input", "Output"};
constexpr std::array<const char*, 4> kStereoAudio = {"Input L", "Input R", "Output L",
                                                     "Output R"};

template <std::size_t kPlugin>
struct PortTables {
  static constexpr PluginLayout kLayout = kPluginCatalogue[kPlugin];
  // Each channel has an input and an output port; a stereo layout with 4 controls would have 2 * 2
  // + 4 = 8 ports.
  static constexpr std::size_t kCount = 2 * kLayout.channelCount + kLayout.controlCount;
  LADSPA_PortDescriptor descriptors[kCount];
  const char* names[kCount];
  LADSPA_PortRangeHint hints[kCount];
};

template <std::size_t kPlugin>
constexpr PortTables<kPlugin> MakePorts() {
  constexpr std::size_t kChannels = PortTables<kPlugin>::kLayout.channelCount;
  PortTables<kPlugin> ports{};
  for (std::size_t i = 0; i < 2 * kChannels; ++i) {
    // For stereo, ports 0 and 1 are inputs and 2 and 3 outputs, the order of kStereoAudio's names.
    ports.descriptors[i] = i < kChannels ? kAudioIn : kAudioOut;
    ports.names[i] = kChannels == 1 ? kMonoAudio[i] : kStereoAudio[i];
    // Audio ports carry no hints.
    ports.hints[i] = {0, 0.0f, 0.0f};
  }
  for (std::size_t i = 0; i < PortTables<kPlugin>::kLayout.controlCount; ++i) {
    ports.descriptors[2 * kChannels + i] = kControlIn;
    ports.names[2 * kChannels + i] = kControlNames[i];
    // Control port i is always the shared Control numbered i, for every plug-in.
    ports.hints[2 * kChannels + i] = HintOf(static_cast<Control>(i));
  }
  return ports;
}

template <std::size_t kPlugin>
constexpr PortTables<kPlugin> kPorts = MakePorts<kPlugin>();
template <std::size_t kPlugin>
constexpr adapters::FixedText kLabel =
    adapters::PluginSlug(kPluginCatalogue[kPlugin], "sonquet_", '_');
template <std::size_t kPlugin>
constexpr adapters::FixedText kName = adapters::PluginName(kPluginCatalogue[kPlugin]);

// Non-const: ImplementationData is a plain pointer. Nothing writes them.
constinit std::array<PluginLayout, kPluginCatalogue.size()> gLayouts = kPluginCatalogue;

// Only instantiate, connect_port, run and cleanup are set; hosts get no activate, deactivate or
// run_adding.
template <std::size_t kPlugin>
constexpr LADSPA_Descriptor Describe() {
  return LADSPA_Descriptor{
      .UniqueID = kFirstUniqueId + kPlugin,
      .Label = kLabel<kPlugin>.c_str(),
      .Properties = LADSPA_PROPERTY_HARD_RT_CAPABLE,
      .Name = kName<kPlugin>.c_str(),
      .Maker = "sonquet",
      .Copyright = "MIT",
      .PortCount = PortTables<kPlugin>::kCount,
      .PortDescriptors = kPorts<kPlugin>.descriptors,
      .PortNames = kPorts<kPlugin>.names,
      .PortRangeHints = kPorts<kPlugin>.hints,
      .ImplementationData = &gLayouts[kPlugin],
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

template <std::size_t... kPlugins>
constexpr std::array<LADSPA_Descriptor, sizeof...(kPlugins)> DescribeAll(
    std::index_sequence<kPlugins...>) {
  // Describe runs for every catalogue index in order, so descriptor n belongs to catalogue entry n
  // and has ID kFirstUniqueId + n.
  return {Describe<kPlugins>()...};
}

constinit const std::array<LADSPA_Descriptor, kPluginCatalogue.size()> kDescriptors =
    DescribeAll(std::make_index_sequence<kPluginCatalogue.size()>());

}  // namespace
}  // namespace sonquet::ladspa

// The library's one export. Any thread; null past the last plug-in.
extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(
    unsigned long index) {
  const auto& descriptors = sonquet::ladspa::kDescriptors;
  // A null past the last index is how hosts find the end of the list.
  return index < descriptors.size() ? &descriptors[index] : nullptr;
}
