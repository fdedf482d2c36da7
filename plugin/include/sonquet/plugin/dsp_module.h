#pragma once
#include <cstdint>

#include "sonquet/platform/dialog.h"
#include "sonquet/platform/handles.h"

// The descriptor through which a host drives one effect. Every field is one
// machine word on 32-bit targets; the host stores hostWindow and
// moduleInstance, the library never writes the record.
//
// Calling conventions on 32-bit Windows: OrvennaGetDSPModule and the
// callbacks from showAbout to process are __cdecl (the compiler's default);
// dialogProc is a DLGPROC (__stdcall), handed to the dialog manager as it is.
// Elsewhere there is one convention.

namespace sonquet::plugin {

// Host UI thread; blocks until the box is closed. Returns the box's result.
using AboutCallback = int32_t (*)(platform::WindowHandle owner);
// Host thread; loads the effect's settings. Returns 1.
using InitCallback = int32_t (*)();
// Host thread; saves the four settings. Returns 0 or the first failed status.
using QuitCallback = int32_t (*)();
using PassCountCallback = int32_t (*)(int32_t passes);
// Audio thread: filters interleaved 16-bit frames in place, returns the frame
// count. No allocation, lock or system call. One process call at a time.
using ProcessCallback = int32_t (*)(int16_t* samples, int32_t frameCount, int32_t channelCount,
                                    int32_t bitsPerSample, int32_t sampleRate);

struct DSPModule {
  uint32_t interfaceVersion;
  const char16_t* description;  // display name
  platform::WindowHandle hostWindow;
  platform::ModuleHandle moduleInstance;  // where the dialog template is found
  void* reservedSlot;
  AboutCallback showAbout;
  InitCallback init;
  QuitCallback quit;
  PassCountCallback passCount;
  ProcessCallback process;
  void* privateData;  // Variable Filters: the double-precision q
  int32_t dialogResourceId;
  platform::DialogProcedure dialogProc;
};

static_assert(sizeof(void*) != 4 || sizeof(DSPModule) == 13 * 4,
              "on 32-bit targets the descriptor is 13 words");

inline constexpr uint32_t kInterfaceVersion = 0x00010001;
inline constexpr int32_t kBassBoostModuleIndex = 0;
inline constexpr int32_t kVariableFiltersModuleIndex = 1;

}  // namespace sonquet::plugin
