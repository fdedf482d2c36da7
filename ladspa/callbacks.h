#pragma once
#include <ladspa.h>

#include "sonquet/adapters/ported_instance.h"

// The LADSPA instance callbacks, shared by the four descriptors; each
// instance is a PortedInstance.

namespace sonquet::ladspa {

// A descriptor's ImplementationData: the plug-in's ports in the shared order.
using PluginLayout = adapters::PortLayout;
using adapters::Control;
using adapters::kMostControls;

// Main thread: allocates. Null for a rate of 0 or above 2^31 - 1 Hz.
LADSPA_Handle Instantiate(const LADSPA_Descriptor* descriptor, unsigned long sampleRate);
// Any thread the host runs from; stores the pointer only.
void ConnectPort(LADSPA_Handle instance, unsigned long port, LADSPA_Data* location);
// Audio thread: reads the controls, redesigns when they changed, filters.
// No allocation, no lock, no system call.
void Run(LADSPA_Handle instance, unsigned long sampleCount);
void Cleanup(LADSPA_Handle instance);

}  // namespace sonquet::ladspa
