#pragma once
#include <cstdint>

#include "sonquet/platform/abi.h"
#include "sonquet/platform/handles.h"

// The descriptors' callbacks. They take no context: each works on the
// library's single instances (library_state.h).

namespace sonquet::plugin {

int32_t BassBoostAbout(platform::WindowHandle owner);
int32_t VariableFiltersAbout(platform::WindowHandle owner);

int32_t BassBoostInit();
int32_t VariableFiltersInit();
int32_t Quit();  // shared by both effects
int32_t PassCount(int32_t passes);  // shared by both effects

int32_t BassBoostProcessCallback(int16_t* samples, int32_t frameCount, int32_t channelCount,
                                 int32_t bitsPerSample, int32_t sampleRate);
int32_t VariableFiltersProcessCallback(int16_t* samples, int32_t frameCount, int32_t channelCount,
                                       int32_t bitsPerSample, int32_t sampleRate);

// The configuration dialogs' procedures, on the library's parameters. The
// dialog manager calls them directly: the platform's callback convention.
intptr_t SONQUET_PLATFORM_CALLBACK BoostDialogCallback(platform::WindowHandle dialog,
                                                       uint32_t message, uintptr_t wordParam,
                                                       intptr_t longParam);
intptr_t SONQUET_PLATFORM_CALLBACK FilterDialogCallback(platform::WindowHandle dialog,
                                                        uint32_t message, uintptr_t wordParam,
                                                        intptr_t longParam);

}  // namespace sonquet::plugin
