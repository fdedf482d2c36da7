#pragma once
#include <cstdint>

#include "sonquet/platform/abi.h"
#include "sonquet/plugin/dsp_module.h"

// The library's only export. `reserved` is not examined; index 0 gives the
// Bass Boost descriptor, 1 Variable Filters, anything else null. Every call
// with the same index returns the same record. Any thread.
extern "C" SONQUET_EXPORT sonquet::plugin::DSPModule* OrvennaGetDSPModule(int32_t reserved,
                                                                          int32_t index);
