#pragma once
#include <cstdint>

#include "sonquet/platform/handles.h"
#include "sonquet/settings/shared_params.h"

// The configuration dialogs. They read and write only `params` (frequency,
// gain, type; never q) and talk to the platform's dialog manager; they touch
// neither the engine nor the settings store. Every change is written at
// once; there is no OK step. Dialog thread only.

namespace sonquet::ui {

// Bass Boost: two sliders (frequency, gain) and their labels.
intptr_t BoostDialogProc(settings::SharedParams& params, platform::WindowHandle dialog,
                         uint32_t message, uintptr_t wordParam, intptr_t longParam);

// Variable Filters: the same sliders with short labels, and the type list.
intptr_t FilterDialogProc(settings::SharedParams& params, platform::WindowHandle dialog,
                          uint32_t message, uintptr_t wordParam, intptr_t longParam);

}  // namespace sonquet::ui
