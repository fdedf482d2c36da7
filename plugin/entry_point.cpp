/*
 * Exports the host's lookup, handing each index to ModuleAt unchanged.
 */
#include "sonquet/plugin/entry_point.h"

#include "modules.h"

extern "C" sonquet::plugin::DSPModule* OrvennaGetDSPModule(int32_t /*reserved*/, int32_t index) {
  return sonquet::plugin::ModuleAt(index);
}
