#pragma once
// Driving modal dialogs in tests: the emulated dialog manager draws the
// user's actions from the source installed on its thread.
#include "sonquet/platform/emulated/dialog_driver.h"

namespace sonquet::test {

using DialogEventSource = platform::emulated::DialogEventSource;
using ScopedDialogEventSource = platform::emulated::ScopedDialogEventSource;

}  // namespace sonquet::test
