#pragma once
#include <cstdint>
#include <span>

#include "sonquet/platform/dialog.h"
#include "sonquet/platform/handles.h"

// Resources a library carries, found through its module handle, and the
// modal dialog built from a template among them.

namespace sonquet::platform {

inline constexpr uint32_t kResourceTypeDialog = 5;
inline constexpr uint32_t kLanguageEnglishUs = 1033;

// The bytes of dialog resource `id` (language 1033) in `module`; empty when
// there is none. The bytes live as long as the module stays loaded.
std::span<const uint8_t> FindDialogResource(ModuleHandle module, int32_t id);

// Makes the control classes the dialogs use (the slider) available to the
// dialog manager. Call before running a dialog; cheap to repeat.
void RegisterDialogControls();

// Runs a modal dialog from an in-memory template: sends kMessageInitDialog
// with `initParam`, then delivers the user's actions to `procedure` until it
// calls EndModalDialog. Returns that result, or -1 when the template cannot
// be used.
intptr_t RunModalDialog(ModuleHandle module, std::span<const uint8_t> dialogTemplate,
                        WindowHandle owner, DialogProcedure procedure, intptr_t initParam);

}  // namespace sonquet::platform
