#pragma once
#include <ladspa.h>

#include "sonquet/adapters/effect_settings.h"

// The LADSPA instance callbacks, shared by the four descriptors. A
// descriptor's ImplementationData points at its PluginLayout.

namespace sonquet::ladspa {

// Ports in order: the audio inputs, the audio outputs, then the controls
// (frequency, gain and, for Variable Filters, type and Q).
enum class Control { kFrequency, kGain, kType, kQ };
inline constexpr unsigned long kMostControls = 4;

struct PluginLayout {
  adapters::Effect effect;
  unsigned long channelCount;  // audio inputs, and as many outputs
  unsigned long controlCount;  // 2 for Bass Boost, 4 for Variable Filters
};

// Main thread: allocates. Null for a rate of 0 or above 2^31 - 1 Hz.
LADSPA_Handle Instantiate(const LADSPA_Descriptor* descriptor, unsigned long sampleRate);
// Any thread the host runs from; stores the pointer only.
void ConnectPort(LADSPA_Handle instance, unsigned long port, LADSPA_Data* location);
// Audio thread: reads the controls, redesigns when they changed, filters.
// No allocation, no lock, no system call.
void Run(LADSPA_Handle instance, unsigned long sampleCount);
void Cleanup(LADSPA_Handle instance);

}  // namespace sonquet::ladspa
