/*
 * Shows each effect's About box: a message box owned by the window the host passes, brought to the
 * foreground, whose result goes back to the host.
 */
#include "callbacks.h"
#include "sonquet/platform/message_box.h"

namespace sonquet::plugin {

namespace {
// One caption serves both boxes.
constexpr const char16_t* kAboutCaption = u"About";
}  // namespace

int32_t BassBoostAbout(platform::WindowHandle owner) {
  return platform::ShowMessageBox(owner, u"Mirelund Bass Boost DSP Plugin. (60Hz/15dB defaults)",
                                  kAboutCaption, platform::kMessageBoxSetForeground);
}

int32_t VariableFiltersAbout(platform::WindowHandle owner) {
  return platform::ShowMessageBox(owner, u"Mirelund Variable Filters DSP Plugin", kAboutCaption,
                                  platform::kMessageBoxSetForeground);
}

}  // namespace sonquet::plugin
