#pragma once
#include <cstdint>

#include "sonquet/plugin/dsp_module.h"

namespace sonquet::plugin {

// The descriptor for a module index, or null.
DSPModule* ModuleAt(int32_t index);

}  // namespace sonquet::plugin
