#include "commands/configure_run.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/host_error.h"
#include "base/interruption.h"
#include "store/registry_status.h"
#include "sonquet/platform/resources.h"
#include "store/stored_parameters.h"
#include "terminal/terminal_dialog.h"

namespace sonquet::host {

void RunConfigure(const PluginLibrary& library, int32_t moduleIndex) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    throw UsageError("configure: needs a terminal on standard input and output");
  }
  // Before the terminal is set up: curses then leaves these signals to us,
  // where it would otherwise end the program itself, silently, with 1.
  InstallInterruptionHandlers();
  plugin::DSPModule* module = library.Module(moduleIndex);
  library.Attach(*module);
  InitModule(library, *module, moduleIndex);

  const auto dialogTemplate =
      platform::FindDialogResource(module->moduleInstance, module->dialogResourceId);
  if (dialogTemplate.empty() || module->dialogProc == nullptr) {
    throw RuntimeFailure("configure: the library has no dialog " +
                         std::to_string(module->dialogResourceId) + " for this module");
  }
  {
    TerminalDialog terminal;
    platform::emulated::ScopedDialogEventSource user(terminal);
    platform::RunModalDialog(module->moduleInstance, dialogTemplate, module->hostWindow,
                             module->dialogProc, 0);
  }
  // Ctrl-C is not closing: the dialog's changes are not kept.
  StopIfInterrupted("the settings were not saved");
  if (const int32_t status = module->quit(); status != 0) {
    throw RuntimeFailure(UserStorePath().string() + ": the settings could not be saved: " +
                         DescribeRegistryStatus(status));
  }
}

}  // namespace sonquet::host
