// Both configuration dialogs, run from the library's resources by the real
// dialog manager and driven by the messages a user's actions produce. The
// expected texts and values are those the emulated backend's dialog tests
// assert. What a dialog wrote to the shared parameters is seen through quit,
// which stores them.
#include <climits>
#include <string>
#include <vector>

#include "dialog_controls.h"
#include "host_window.h"
#include "modal_driver.h"
#include "phases.h"
#include "plugin_library.h"
#include "processing.h"
#include "reference_vectors.h"
#include "settings_registry.h"
#include "sonquet/ui/dialog_layouts.h"
#include "sonquet/ui/filter_type_list.h"

namespace sonquet::hosttest {

namespace {

namespace vectors = test::reference;
using plugin::DSPModule;
using ui::kFilterTypeListId;
using ui::kFrequencyLabelId;
using ui::kFrequencySliderId;
using ui::kGainLabelId;
using ui::kGainSliderId;

// Every run is checked for IDCANCEL's value, 2, whether the actions sent the cancel command or
// closed the window.
constexpr intptr_t kCancelResult = 2;
// Held the same in every stored set, so only frequency, gain and type change between cases.
constexpr int32_t kStoredUnitQ = 100;

// What every check here needs: where failures go, the loaded library with its two descriptors, and
// the hidden host window that owns each dialog.
struct DialogHost {
  Checks& checks;
  PluginLibrary& plugin;
  HWND host;
};

enum class Which { kBoost, kFilter };

// The module picked decides which template and which procedure RunModuleDialog uses.
const DSPModule& ModuleOf(const DialogHost& s, Which which) {
  return which == Which::kBoost ? s.plugin.boost() : s.plugin.filters();
}
std::wstring Caption(Which which) {
  return which == Which::kBoost ? L"Adjust Boost" : L"Adjust Filter";
}
std::string NameOf(Which which) {
  return which == Which::kBoost ? "Adjust Boost" : "Adjust Filter";
}
// The two dialogs label the frequency slider differently, e.g. 60 Hz reads "Frequency: 60Hz" in
// Adjust Boost and "Freq: 60Hz" in Adjust Filter; the gain label is the same in both.
std::wstring FrequencyLabel(Which which, int32_t hz) {
  return (which == Which::kBoost ? L"Frequency: " : L"Freq: ") + std::to_wstring(hz) + L"Hz";
}
std::wstring GainLabel(int32_t db) { return L"Boost: " + std::to_wstring(db) + L"dB"; }

// Stores the settings, loads them with init and runs the dialog, which the
// actions close as the user would: it must end with the cancel result.
void RunWithSettings(const DialogHost& s, Which which, const StoredSettings& settings,
                     const std::string& name, const DialogActions& actions) {
  // Settings are written first so that the init below loads them into the shared parameters the
  // dialog opens on.
  s.checks.That(StoreSettings(settings), "storing the settings");
  s.plugin.InitBoth(s.checks);
  // A result of kDialogLeftOpen means the actions never closed the dialog, and -1 means the
  // template was not found; both fail here.
  s.checks.Equal(RunModuleDialog(s.plugin.handle(), ModuleOf(s, which), s.host, actions),
                 kCancelResult, name + ": result");
}

// quit, as the host calls it, then what it stored.
void CheckSaved(const DialogHost& s, const StoredSettings& expected, const std::string& when) {
  // Bass Boost's quit is used for both dialogs: the expected sets show it stores the filter type
  // and q along with frequency and gain. Called from inside the actions, it shows what the open
  // dialog has already written.
  s.checks.Equal(s.plugin.boost().quit(), 0, "quit " + when);
  CheckStoredSettings(s.checks, expected, when);
}

// Each template must match the library's resource byte for byte, and no resource 103 may exist.
void CheckResourcesAndSliderClass(Checks& checks, const PluginLibrary& plugin) {
  struct Resource {
    int32_t id;
    std::span<const uint8_t> expected;
  };
  const Resource resources[] = {{ui::kBoostDialogResourceId, ui::kBoostDialogTemplate},
                                {ui::kFilterDialogResourceId, ui::kFilterDialogTemplate}};
  for (const Resource& r : resources) {
    const std::span<const uint8_t> found = FindDialogTemplate(plugin.handle(), r.id);
    checks.Equal(std::vector<uint8_t>(found.begin(), found.end()),
                 std::vector<uint8_t>(r.expected.begin(), r.expected.end()),
                 "dialog resource " + std::to_string(r.id) + " bytes");
  }
  checks.That(FindDialogTemplate(plugin.handle(), 103).empty(), "no dialog resource 103");
  // A null instance looks among the system and global classes; since comctl32 was checked as
  // unloaded before the plug-in, the trackbar class is expected to be there because of the
  // plug-in.
  WNDCLASSEXW slider = {};
  slider.cbSize = sizeof slider;
  checks.That(GetClassInfoExW(nullptr, L"msctls_trackbar32", &slider) != FALSE,
              "the slider class exists after init");
}

void CheckOpening(const DialogHost& s) {
  for (Which which : {Which::kBoost, Which::kFilter}) {
    const std::string name = NameOf(which) + " opened";
    Checks& checks = s.checks;
    // Stored 60 Hz, 15 dB and type 5 must come up as slider positions 1099 and 65, both labels,
    // and list entry 5 selected.
    RunWithSettings(s, which, {60, 15, kStoredUnitQ, 5}, name, [&](HWND dialog) {
      checks.Equal(WindowCaption(dialog), Caption(which), name + ": caption");
      checks.Equal(SliderPosition(dialog, kFrequencySliderId), 1099, name + ": frequency slider");
      checks.Equal(SliderPosition(dialog, kGainSliderId), 65, name + ": gain slider");
      checks.Equal(SliderMinimum(dialog, kFrequencySliderId), 0, name + ": frequency minimum");
      checks.Equal(SliderMaximum(dialog, kFrequencySliderId), 7000, name + ": frequency maximum");
      checks.Equal(SliderMinimum(dialog, kGainSliderId), 0, name + ": gain minimum");
      checks.Equal(SliderMaximum(dialog, kGainSliderId), 100, name + ": gain maximum");
      checks.Equal(ItemText(dialog, kFrequencyLabelId), FrequencyLabel(which, 60),
                   name + ": frequency label");
      checks.Equal(ItemText(dialog, kGainLabelId), GainLabel(15), name + ": gain label");
      if (which == Which::kFilter) {
        // The filter dialog lists all eight entries of kFilterTypeListEntries, in order.
        checks.Equal(ListCount(dialog, kFilterTypeListId), 8, name + ": list entries");
        for (int32_t i = 0; i < 8; ++i) {
          checks.Equal(ListEntry(dialog, kFilterTypeListId, i), Wide(ui::kFilterTypeListEntries[i]),
                       name + ": list entry " + std::to_string(i));
        }
        checks.Equal(ListSelection(dialog, kFilterTypeListId), 5, name + ": list selection");
      }
      SendCancel(dialog);
    });
    // Opening moves nothing the sliders can show.
    CheckSaved(s, {60, 15, kStoredUnitQ, 5}, "after " + name);
  }
}

void CheckSliderMoves(const DialogHost& s) {
  struct Move {
    int32_t position;
    int32_t frequency;
    WORD code;
  };
  // Whatever the scroll code, the procedure reads both sliders.
  const Move moves[] = {{1098, 59, SB_THUMBTRACK},
                        {1099, 60, SB_THUMBPOSITION},
                        {0, 20, SB_LEFT},
                        {3913, 1000, SB_ENDSCROLL},
                        {7000, 21932, SB_RIGHT}};
  // Moves run in sequence within one dialog, so each stored frequency is that of the latest move,
  // and the gain stays at the stored 10 until the gain slider itself moves.
  for (Which which : {Which::kBoost, Which::kFilter}) {
    const std::string name = NameOf(which);
    Checks& checks = s.checks;
    RunWithSettings(
        s, which, {1000, 10, kStoredUnitQ, 3}, name + " with slider moves", [&](HWND dialog) {
          for (const Move& m : moves) {
            const std::string what = name + ", frequency slider at " + std::to_string(m.position);
            MoveSlider(dialog, kFrequencySliderId, m.position, m.code);
            checks.Equal(ItemText(dialog, kFrequencyLabelId), FrequencyLabel(which, m.frequency),
                         what + ": label");
            CheckSaved(s, {m.frequency, 10, kStoredUnitQ, 3}, "with the " + what);
          }
          // Position 30 gives -20 dB; every gain pair in this file, such as 65 for 15 dB and 70
          // for 20 dB, fits position minus 50.
          MoveSlider(dialog, kGainSliderId, 30, SB_LINELEFT);
          checks.Equal(ItemText(dialog, kGainLabelId), GainLabel(-20),
                       name + ", gain slider at 30: label");
          // The frequency of the last move, 21932 Hz at position 7000, is still what is stored
          // after the gain changes.
          CheckSaved(s, {21932, -20, kStoredUnitQ, 3}, "with " + name + "'s gain slider at 30");
          SendCancel(dialog);
        });
  }
}

// Out-of-range stored values open clamped: frequency to slider 0 and 20 Hz or to 7000 and 21932
// Hz, gain to 0 and -50 dB or to 100 and 50 dB. E.g. 10 Hz and 60 dB open at positions 0 and 100,
// labelled 20Hz and 50dB.
void CheckLimitsOnOpening(const DialogHost& s) {
  struct Case {
    int32_t frequency, gain;
    int32_t frequencyPosition, gainPosition;
    int32_t openedFrequency, openedGain;
  };
  const Case cases[] = {
      {10, 60, 0, 100, 20, 50},
      {30000, -80, 7000, 0, 21932, -50},
      {0, INT32_MAX, 0, 100, 20, 50},
      {-5, INT32_MIN, 0, 0, 20, -50},
  };
  for (const Case& c : cases) {
    const std::string name = "Adjust Boost opened on " + std::to_string(c.frequency) + " Hz, " +
                             std::to_string(c.gain) + " dB";
    Checks& checks = s.checks;
    RunWithSettings(s, Which::kBoost, {c.frequency, c.gain, kStoredUnitQ, 0}, name,
                    [&](HWND dialog) {
                      checks.Equal(SliderPosition(dialog, kFrequencySliderId), c.frequencyPosition,
                                   name + ": frequency slider");
                      checks.Equal(SliderPosition(dialog, kGainSliderId), c.gainPosition,
                                   name + ": gain slider");
                      checks.Equal(ItemText(dialog, kFrequencyLabelId),
                                   FrequencyLabel(Which::kBoost, c.openedFrequency),
                                   name + ": frequency label");
                      checks.Equal(ItemText(dialog, kGainLabelId), GainLabel(c.openedGain),
                                   name + ": gain label");
                      SendCancel(dialog);
                    });
    // Unlike in-range values, the clamped values are what quit stores, even though the user moved
    // nothing.
    CheckSaved(s, {c.openedFrequency, c.openedGain, kStoredUnitQ, 0}, "after " + name);
  }
}

void CheckTypeList(const DialogHost& s) {
  Checks& checks = s.checks;
  // Picking an entry sets the type at once, with the dialog still open.
  RunWithSettings(s, Which::kFilter, {60, 15, kStoredUnitQ, 5}, "Adjust Filter picking",
                  [&](HWND dialog) {
                    // Entry 4 replaces the stored type 5 at once, before the dialog closes.
                    PickListEntry(dialog, kFilterTypeListId, 4);
                    CheckSaved(s, {60, 15, kStoredUnitQ, 4}, "with entry 4 picked");
                    SendCancel(dialog);
                  });

  // A type outside the list selects nothing and stays.
  for (int32_t type : {8, -1}) {
    const std::string name = "Adjust Filter opened on type " + std::to_string(type);
    RunWithSettings(s, Which::kFilter, {60, 15, kStoredUnitQ, type}, name, [&](HWND dialog) {
      // Types 8 and -1 lie outside the eight entries, so the list reports CB_ERR: no selection.
      checks.Equal(ListSelection(dialog, kFilterTypeListId), int32_t{CB_ERR}, name + ": selection");
      MoveSlider(dialog, kGainSliderId, 70, SB_THUMBPOSITION);
      // Moving the gain to 20 dB writes the gain but leaves the out-of-range type as stored.
      CheckSaved(s, {60, 20, kStoredUnitQ, type}, "with the gain moved, " + name);
      SendCancel(dialog);
    });
  }

  // Only a selection change from the list sets the type.
  RunWithSettings(
      s, Which::kFilter, {60, 15, kStoredUnitQ, 2}, "Adjust Filter given other commands",
      [&](HWND dialog) {
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the list now shows 6 while the stored type is
        // still 2.
        SendDlgItemMessageW(dialog, kFilterTypeListId, CB_SETCURSEL, 6, 0);
        const auto list = reinterpret_cast<LPARAM>(GetDlgItem(dialog, kFilterTypeListId));
        // These three are ignored: a selection change under another control's id, then a focus
        // notification and code 0 from the list itself.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kGainLabelId, CBN_SELCHANGE), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFilterTypeListId, CBN_SETFOCUS), list);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFilterTypeListId, 0), list);
        CheckSaved(s, {60, 15, kStoredUnitQ, 2}, "after other commands");
        // Only this notification from the list makes the procedure read the list's current
        // selection, the 6 set by CB_SETCURSEL above.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFilterTypeListId, CBN_SELCHANGE), list);
        CheckSaved(s, {60, 15, kStoredUnitQ, 6}, "after the selection change");
        SendCancel(dialog);
      });
}

void CheckClosing(const DialogHost& s) {
  Checks& checks = s.checks;
  struct Closer {
    const char* name;
    UINT message;
    WPARAM wordParam;
  };
  const Closer closers[] = {{"the cancel command", WM_COMMAND, IDCANCEL},
                            {"closing the window", WM_CLOSE, 0}};
  for (const Closer& closer : closers) {
    const std::string name = std::string("Adjust Boost ended by ") + closer.name;
    // Both the cancel command and WM_CLOSE must end the dialog with the cancel result, and neither
    // undoes the gain change made while it was open.
    RunWithSettings(s, Which::kBoost, {60, 15, kStoredUnitQ, 0}, name, [&](HWND dialog) {
      // OK is not a way out: every change is already in place.
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      // The OK command must not end the dialog, so the gain move and the close that follow still
      // act on it.
      checks.That(IsWindowVisible(dialog) != FALSE, name + ": open after the OK command");
      MoveSlider(dialog, kGainSliderId, 40, SB_THUMBTRACK);
      SendMessageW(dialog, closer.message, closer.wordParam, 0);
    });
    // Gain position 40 is -10 dB; it stays stored even though the dialog ended by cancel or close.
    CheckSaved(s, {60, -10, kStoredUnitQ, 0}, "after " + name);
  }
}

void CheckMoveToScreenEdge(const DialogHost& s) {
  Checks& checks = s.checks;
  constexpr WPARAM kMoveToScreenEdge = 1003;
  RunWithSettings(
      s, Which::kBoost, {60, 15, kStoredUnitQ, 0}, "Adjust Boost moved", [&](HWND dialog) {
        RECT before = {};
        GetWindowRect(dialog, &before);
        SendMessageW(dialog, WM_COMMAND, kMoveToScreenEdge, 0);
        RECT after = {};
        GetWindowRect(dialog, &after);
        HDC context = GetDC(dialog);
        const int pixelsPerInch = GetDeviceCaps(context, LOGPIXELSX);
        ReleaseDC(dialog, context);
        // The left edge lands 8 pixels at 96 dpi from the screen's right edge, scaled with the
        // display's dpi: a 1920-pixel screen at 144 dpi gives 1920 - 144*8/96 = 1908. Top and size
        // stay as they were.
        checks.Equal(after.left, GetSystemMetrics(SM_CXSCREEN) - pixelsPerInch * 8 / 96,
                     "moved dialog's left edge");
        checks.Equal(after.top, before.top, "moved dialog's top edge");
        checks.Equal(after.right - after.left, before.right - before.left, "moved dialog's width");
        checks.Equal(after.bottom - after.top, before.bottom - before.top, "moved dialog's height");
        SendCancel(dialog);
      });
}

void CheckNextBufferUsesTheDialogsValues(const DialogHost& s) {
  // Lowpass, 1 kHz, 6 dB from the dialog: the worked Lowpass response.
  RunWithSettings(s, Which::kFilter, {60, 15, kStoredUnitQ, 5}, "Adjust Filter set to Lowpass",
                  [](HWND dialog) {
                    // Entry 1 is Lowpass, position 3913 is 1000 Hz as in the slider moves, and
                    // gain position 56 is 6 dB.
                    PickListEntry(dialog, kFilterTypeListId, 1);
                    MoveSlider(dialog, kFrequencySliderId, 3913, SB_THUMBTRACK);
                    MoveSlider(dialog, kGainSliderId, 56, SB_ENDSCROLL);
                    SendCancel(dialog);
                  });
  const vectors::WorkedDesign& lowpass = vectors::kWorkedTypes[1];
  // No init runs after the dialog, so the impulse response must come from the values the dialog
  // wrote, matching the worked Lowpass design sample for sample.
  s.checks.Equal(ImpulseResponse(s.plugin.filters(), lowpass.impulseResponse.size()),
                 Samples(lowpass.impulseResponse), "the next buffer after the dialog");
}

}  // namespace

void RunDialogsPhase(Checks& checks, const std::wstring& libraryPath) {
  // Checked before the library loads, so the trackbar class found later cannot have come from the
  // host.
  checks.That(GetModuleHandleW(L"comctl32.dll") == nullptr,
              "comctl32 not loaded before the plug-in: the host does not link it");
  PluginLibrary plugin(checks, libraryPath);
  // Without both descriptors nothing below can run; the load failures are already reported.
  if (!plugin.ok()) return;
  HostWindow host;
  // The host window and library handle go into the descriptors before init, as a player would set
  // them.
  plugin.Attach(host.handle());
  plugin.InitBoth(checks);
  // Run after InitBoth, since the slider class is checked as existing after init.
  CheckResourcesAndSliderClass(checks, plugin);

  // The checks below share one library and host window; each run stores and loads its own settings
  // first, so none relies on values an earlier check left stored.
  const DialogHost dialogHost{checks, plugin, host.handle()};
  CheckOpening(dialogHost);
  CheckSliderMoves(dialogHost);
  CheckLimitsOnOpening(dialogHost);
  CheckTypeList(dialogHost);
  CheckClosing(dialogHost);
  CheckMoveToScreenEdge(dialogHost);
  CheckNextBufferUsesTheDialogsValues(dialogHost);
}

}  // namespace sonquet::hosttest
