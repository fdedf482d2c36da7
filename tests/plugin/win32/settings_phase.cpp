// Settings through the real registry, across processes: the save phase
// stores, the load phase (a new process, after the server has written the
// registry out) reads back; the planted phase puts values of other types and
// sizes in the key.
#include <string>
#include <vector>

#include "dialog_controls.h"
#include "host_window.h"
#include "modal_driver.h"
#include "phases.h"
#include "plugin_library.h"
#include "processing.h"
#include "settings_registry.h"
#include "sonquet/ui/dialog_layouts.h"

namespace sonquet::hosttest {

namespace {

namespace vectors = test::reference;

// What the save phase leaves and the load phase expects: the narrow Peaking
// design, chosen in the dialog, with q written by the host.
constexpr StoredSettings kUserSettings = {1000, 6, 250, 7};
constexpr int32_t kFrequencyPosition = 3913;  // 1000 Hz
constexpr int32_t kGainPosition = 56;         // 6 dB

void CheckDefaultsInUse(Checks& checks, PluginLibrary& plugin, const std::string& when) {
  checks.Equal(plugin.q(), 1.0, "q " + when);
  const vectors::ConstantInputRamp& ramp = vectors::kDefaultShelfRamps[0];
  RestartHistories(plugin.boost());
  std::vector<int16_t> samples(3, ramp.input);
  Process(plugin.boost(), samples);
  checks.Equal(samples, Samples(ramp.firstOutputs), "Bass Boost ramp " + when);
  // Type 0, Global Preamp, at the default gain.
  samples = {vectors::kPreampDefaultLevel.input};
  RestartHistories(plugin.filters());
  Process(plugin.filters(), samples);
  checks.Equal(samples[0], vectors::kPreampDefaultLevel.output, "Variable Filters level " + when);
}

}  // namespace

void RunSettingsSavePhase(Checks& checks, const std::wstring& libraryPath) {
  if (!checks.That(DeleteSettingsKey(), "deleting the settings key")) return;
  PluginLibrary plugin(checks, libraryPath);
  if (!plugin.ok()) return;
  HostWindow host;
  plugin.Attach(host.handle());

  plugin.InitBoth(checks);
  checks.That(!SettingsKeyExists(), "init creates no key");
  CheckDefaultsInUse(checks, plugin, "loaded from an empty key");
  checks.Equal(plugin.boost().quit(), 0, "quit with the defaults");
  CheckStoredSettings(checks, {60, 15, 100, 0}, "by quit into an empty key");

  // The user picks Peaking at 1 kHz, 6 dB; the host sets a narrower Q.
  const intptr_t result =
      RunModuleDialog(plugin.handle(), plugin.filters(), host.handle(), [](HWND dialog) {
        PickListEntry(dialog, ui::kFilterTypeListId, kUserSettings.type);
        MoveSlider(dialog, ui::kFrequencySliderId, kFrequencyPosition, SB_THUMBTRACK);
        MoveSlider(dialog, ui::kGainSliderId, kGainPosition, SB_THUMBPOSITION);
        SendCancel(dialog);
      });
  checks.Equal(result, intptr_t{2}, "Adjust Filter result");
  plugin.q() = vectors::kNarrowPeaking.settings.q;
  checks.Equal(plugin.filters().quit(), 0, "quit with the user's settings");
  CheckStoredSettings(checks, kUserSettings, "by quit with the user's settings");
}

void RunSettingsLoadPhase(Checks& checks, const std::wstring& libraryPath) {
  PluginLibrary plugin(checks, libraryPath);
  if (!plugin.ok()) return;
  plugin.Attach(nullptr);
  plugin.InitBoth(checks);
  const vectors::WorkedDesign& narrow = vectors::kNarrowPeaking;
  checks.Equal(plugin.q(), narrow.settings.q, "q loaded");
  checks.Equal(ImpulseResponse(plugin.filters(), narrow.impulseResponse.size()),
               Samples(narrow.impulseResponse), "impulse response with the loaded settings");
  checks.Equal(NoiseChecksum(plugin.filters(), 1), narrow.noise.mono,
               "noise response with the loaded settings");
  // An unchanged q goes back as the number it was loaded from.
  checks.Equal(plugin.boost().quit(), 0, "quit after loading");
  CheckStoredSettings(checks, kUserSettings, "by quit after loading");
}

void RunSettingsPlantedPhase(Checks& checks, const std::wstring& libraryPath) {
  struct Planted {
    const wchar_t* name;
    DWORD type;
    std::vector<uint8_t> bytes;
  };
  // Read as numbers of at most 4 bytes, whatever their type; larger values
  // read as the defaults.
  const Planted planted[] = {
      {L"frequency", REG_SZ, {'1', 0, '0', 0, '0', 0, '0', 0, 0, 0}},  // default 60
      {L"gain", REG_BINARY, {6, 0, 0, 0, 0, 0, 0, 0}},                 // default 15
      {L"q", REG_BINARY, {0xFA, 0x00}},                                // 250, Q 2.5
      {L"type", REG_BINARY, {5, 0, 0, 0}},                             // Lowshelf
  };
  if (!checks.That(DeleteSettingsKey(), "deleting the settings key")) return;
  for (const Planted& p : planted) {
    checks.That(StoreValue(p.name, p.type, p.bytes), "planting " + Describe(p.name));
  }
  PluginLibrary plugin(checks, libraryPath);
  if (!plugin.ok()) return;
  plugin.Attach(nullptr);
  plugin.InitBoth(checks);

  checks.Equal(plugin.q(), 2.5, "q from two bytes");
  // Lowshelf at 60 Hz and 15 dB is the Bass Boost shelf: the defaults took
  // the place of the text and the eight bytes.
  checks.Equal(NoiseChecksum(plugin.filters(), 1), vectors::kDefaultShelfNoise.mono,
               "Lowshelf noise with the planted values");
  for (const Planted& p : planted) {
    const std::optional<RegistryValue> value = ReadValue(p.name);
    checks.That(value && value->type == p.type && value->bytes == p.bytes,
                "init leaves planted " + Describe(p.name) + " as it was");
  }
  checks.Equal(plugin.boost().quit(), 0, "quit after the planted values");
  CheckStoredSettings(checks, {60, 15, 250, 5}, "by quit over the planted values");
}

}  // namespace sonquet::hosttest
