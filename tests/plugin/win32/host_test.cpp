// A player's view of sonquet.dll under the real Win32 API: loads it with
// LoadLibraryW and drives it only through its export and descriptors.
//
//   sonquet_win32_host_test.exe PATH_TO_DLL PHASE
//
// Prints one line per failed check and ends with "N passed, N failed"; the
// exit status is 0 only when nothing failed. run_host_test.sh runs every
// phase in order and sums them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "checks.h"
#include "phases.h"

namespace {

using sonquet::hosttest::Checks;

struct Phase {
  const wchar_t* name;
  void (*run)(Checks&, const std::wstring&);
};

constexpr Phase kPhases[] = {
    {L"descriptors", sonquet::hosttest::RunDescriptorsPhase},
    {L"processing", sonquet::hosttest::RunProcessingPhase},
    {L"dialogs", sonquet::hosttest::RunDialogsPhase},
    {L"about", sonquet::hosttest::RunAboutPhase},
    {L"settings-save", sonquet::hosttest::RunSettingsSavePhase},
    {L"settings-load", sonquet::hosttest::RunSettingsLoadPhase},
    {L"settings-planted", sonquet::hosttest::RunSettingsPlantedPhase},
};

// A modal window nobody closes would otherwise hold the run for good.
constexpr DWORD kPhaseTimeoutMilliseconds = 60000;

DWORD WINAPI EndAStuckPhase(void* phaseName) {
  Sleep(kPhaseTimeoutMilliseconds);
  std::printf("FAIL %s: still running after %lu ms\n", static_cast<const char*>(phaseName),
              static_cast<unsigned long>(kPhaseTimeoutMilliseconds));
  std::fflush(stdout);
  ExitProcess(3);
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text != L'\0'; ++text) out += static_cast<char>(*text < 0x80 ? *text : L'?');
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Plain "\n" line ends on a pipe, as the driver script reads them.
  _setmode(_fileno(stdout), _O_BINARY);
  const Phase* phase = nullptr;
  if (argc == 3) {
    for (const Phase& p : kPhases) {
      if (std::wcscmp(argv[2], p.name) == 0) phase = &p;
    }
  }
  if (phase == nullptr) {
    std::fprintf(stderr, "usage: sonquet_win32_host_test PATH_TO_DLL PHASE\nphases:");
    for (const Phase& p : kPhases) std::fprintf(stderr, " %s", Narrow(p.name).c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  static const std::string name = Narrow(phase->name);
  CloseHandle(
      CreateThread(nullptr, 0, EndAStuckPhase, const_cast<char*>(name.c_str()), 0, nullptr));

  Checks checks(name);
  phase->run(checks, argv[1]);
  checks.PrintSummary();
  return checks.failed() == 0 ? 0 : 1;
}
