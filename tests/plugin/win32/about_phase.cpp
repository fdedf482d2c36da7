/*
 * Opens each effect's About box through its showAbout callback, with a test window as the owner.
 * RunMessageBox drives the call and records in `seen` the message box it observed. The test then
 * checks the call's result and the box's caption, text and owner window against what each effect
 * should show.
 */
#include <string>

#include "host_window.h"
#include "modal_driver.h"
#include "phases.h"
#include "plugin_library.h"

namespace sonquet::hosttest {

void RunAboutPhase(Checks& checks, const std::wstring& libraryPath) {
  PluginLibrary plugin(checks, libraryPath);
  if (!plugin.ok()) return;
  HostWindow host;
  plugin.Attach(host.handle());

  struct About {
    const char* effect;
    const plugin::DSPModule& module;
    const wchar_t* text;
  };
  const About boxes[] = {
      {"Bass Boost", plugin.boost(), L"Mirelund Bass Boost DSP Plugin. (60Hz/15dB defaults)"},
      {"Variable Filters", plugin.filters(), L"Mirelund Variable Filters DSP Plugin"},
  };
  for (const About& about : boxes) {
    const std::string name = std::string(about.effect) + " About box";
    MessageBoxSeen seen;
    const int32_t result = RunMessageBox(
        [&] {
          return about.module.showAbout(reinterpret_cast<platform::WindowHandle>(host.handle()));
        },
        seen);
    checks.Equal(result, IDOK, name + ": result");
    // When no box was seen, its recorded fields mean nothing, so the remaining checks for this
    // effect are skipped.
    if (!checks.That(seen.found, name + ": shown")) continue;
    checks.Equal(seen.caption, std::wstring(L"About"), name + ": caption");
    checks.Equal(seen.text, std::wstring(about.text), name + ": text");
    checks.Equal(seen.owner, host.handle(), name + ": owner");
  }
}

}  // namespace sonquet::hosttest
