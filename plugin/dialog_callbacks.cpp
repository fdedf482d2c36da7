#include "callbacks.h"
#include "sonquet/plugin/library_state.h"
#include "sonquet/ui/dialog_procedures.h"

namespace sonquet::plugin {

// Dialog thread. They write frequency, gain and type whole, so a process call
// on the audio thread sees each either old or new; it picks them up at its
// next call.
intptr_t SONQUET_PLATFORM_CALLBACK BoostDialogCallback(platform::WindowHandle dialog,
                                                       uint32_t message, uintptr_t wordParam,
                                                       intptr_t longParam) {
  return ui::BoostDialogProc(LibraryParams(), dialog, message, wordParam, longParam);
}

intptr_t SONQUET_PLATFORM_CALLBACK FilterDialogCallback(platform::WindowHandle dialog,
                                                        uint32_t message, uintptr_t wordParam,
                                                        intptr_t longParam) {
  return ui::FilterDialogProc(LibraryParams(), dialog, message, wordParam, longParam);
}

}  // namespace sonquet::plugin
