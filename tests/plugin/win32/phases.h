#pragma once
// The host test's phases, each run in a process of its own: the settings
// phases need a fresh library between saving and loading.
#include <string>

#include "checks.h"

namespace sonquet::hosttest {

// The export, the two descriptors and the callbacks they share.
void RunDescriptorsPhase(Checks& checks, const std::wstring& libraryPath);
// Bit-exact output of both effects against the shared reference vectors.
void RunProcessingPhase(Checks& checks, const std::wstring& libraryPath);
// Both configuration dialogs from the library's resources, driven by messages.
void RunDialogsPhase(Checks& checks, const std::wstring& libraryPath);
// Both About boxes through the real message box.
void RunAboutPhase(Checks& checks, const std::wstring& libraryPath);
// Settings: defaults into an empty key, then a user's changes saved by quit.
void RunSettingsSavePhase(Checks& checks, const std::wstring& libraryPath);
// Settings: what the save phase stored, loaded by init in a new process.
void RunSettingsLoadPhase(Checks& checks, const std::wstring& libraryPath);
// Settings: values of other types and sizes planted in the key.
void RunSettingsPlantedPhase(Checks& checks, const std::wstring& libraryPath);

}  // namespace sonquet::hosttest
