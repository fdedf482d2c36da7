#pragma once
#include <cstdint>

#include "sonquet/platform/handles.h"

namespace sonquet::platform {

// A dialog procedure: window, message, word and long parameter.
using DialogProcedure = intptr_t (*)(WindowHandle dialog, uint32_t message, uintptr_t wordParam,
                                     intptr_t longParam);

}  // namespace sonquet::platform
