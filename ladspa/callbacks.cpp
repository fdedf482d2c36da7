/*
 * Implements the LADSPA instance callbacks by casting the opaque handle to a PortedInstance and
 * forwarding to it; the descriptor's ImplementationData supplies the port layout.
 */
#include "callbacks.h"

#include <cstdint>
#include <new>

namespace sonquet::ladspa {

LADSPA_Handle Instantiate(const LADSPA_Descriptor* descriptor, unsigned long sampleRate) {
  // The rate must fit the int32_t that PortedInstance takes.
  if (descriptor == nullptr || sampleRate == 0 || sampleRate > INT32_MAX) return nullptr;
  const auto* layout = static_cast<const PluginLayout*>(descriptor->ImplementationData);
  // With nothrow, a failed allocation returns null, the LADSPA sign of a failed instantiate,
  // instead of throwing across the C interface.
  return new (std::nothrow) adapters::PortedInstance(*layout, static_cast<int32_t>(sampleRate));
}

void ConnectPort(LADSPA_Handle handle, unsigned long port, LADSPA_Data* location) {
  static_cast<adapters::PortedInstance*>(handle)->ConnectPort(port, location);
}

void Run(LADSPA_Handle handle, unsigned long sampleCount) {
  static_cast<adapters::PortedInstance*>(handle)->Run(sampleCount);
}

void Cleanup(LADSPA_Handle handle) { delete static_cast<adapters::PortedInstance*>(handle); }

}  // namespace sonquet::ladspa
