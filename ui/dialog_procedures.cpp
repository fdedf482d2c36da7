/*
 * Handles messages for the two configuration dialogs. On opening, the sliders get their ranges and
 * the stored frequency and gain, and then the parameters and labels are rewritten from the slider
 * positions; each horizontal scroll rewrites them again. The filter dialog marks itself for the
 * short frequency label, delegates to the boost handling, and fills and selects the type list. It
 * stores list selection changes as the type and passes every other message to the boost handling.
 */
#include "sonquet/ui/dialog_procedures.h"

#include <atomic>

#include "sonquet/platform/dialog.h"
#include "sonquet/platform/wide_format.h"
#include "sonquet/ui/dialog_layouts.h"
#include "sonquet/ui/filter_type_list.h"
#include "sonquet/ui/slider_mapping.h"

namespace sonquet::ui {

namespace {

using platform::WindowHandle;
// Each parameter is its own atomic; relaxed order keeps no ordering between the frequency and gain
// stores.
constexpr auto kRelaxed = std::memory_order_relaxed;

constexpr std::size_t kLabelCapacity = 64;  // characters, NUL included
constexpr uint32_t kCommandMoveToScreenEdge = 1003;
// Passed as wordParam to the slider messages: the range messages skip the redraw and only the
// final position message asks for one.
constexpr uint32_t kRedraw = 1;
constexpr uint32_t kNoRedraw = 0;

intptr_t SendToItem(WindowHandle dialog, int32_t id, uint32_t message, uintptr_t wordParam,
                    intptr_t longParam) {
  return platform::SendItemMessage(dialog, id, message, wordParam, longParam);
}

int32_t SliderPosition(WindowHandle dialog, int32_t id) {
  return static_cast<int32_t>(SendToItem(dialog, id, platform::kSliderGetPosition, 0, 0));
}

// Nonzero window user data, set only by FilterDialogProc, picks the short name, giving "Freq:
// 1000Hz" instead of "Frequency: 1000Hz".
void ShowFrequency(WindowHandle dialog, int32_t frequencyHz) {
  // The Variable Filters dialog's narrow columns take the short name.
  const char16_t* name = platform::GetWindowUserData(dialog) != 0 ? u"Freq" : u"Frequency";
  char16_t label[kLabelCapacity];
  platform::FormatWide(label, kLabelCapacity, u"%s: %dHz", name, frequencyHz);
  platform::SetItemText(dialog, kFrequencyLabelId, label);
}

void ShowGain(WindowHandle dialog, int32_t gainDb) {
  char16_t label[kLabelCapacity];
  platform::FormatWide(label, kLabelCapacity, u"Boost: %ddB", gainDb);
  platform::SetItemText(dialog, kGainLabelId, label);
}

// Both parameters and both labels from the slider positions, whichever
// slider moved. Frequency is stored before gain.
void UpdateFromSliders(settings::SharedParams& params, WindowHandle dialog, bool writeFrequency) {
  // With writeFrequency false the stored frequency stays and the label shows it unchanged; gain is
  // always taken from the slider.
  if (writeFrequency) {
    params.frequency.store(PositionToFrequency(SliderPosition(dialog, kFrequencySliderId)), kRelaxed);
  }
  ShowFrequency(dialog, params.frequency.load(kRelaxed));
  // Slider position 70 gives 70 - 50 = 20 dB.
  const int32_t gainDb = SliderPosition(dialog, kGainSliderId) - kGainSliderOffset;
  params.gain.store(gainDb, kRelaxed);
  ShowGain(dialog, gainDb);
}

void InitialiseSliders(settings::SharedParams& params, WindowHandle dialog) {
  const OpeningPosition opening = FrequencyOpeningPosition(params.frequency.load(kRelaxed));
  SendToItem(dialog, kFrequencySliderId, platform::kSliderSetRangeMax, kNoRedraw, kFrequencySliderMax);
  SendToItem(dialog, kFrequencySliderId, platform::kSliderSetRangeMin, kNoRedraw, 0);
  // Both range messages come before the position message, so the position is sent once both limits
  // are in place.
  SendToItem(dialog, kFrequencySliderId, platform::kSliderSetPosition, kRedraw, opening.position);
  // Widened first: gain + 50 must not overflow for a stored INT32_MAX.
  const int64_t gainPosition = int64_t{params.gain.load(kRelaxed)} + kGainSliderOffset;
  SendToItem(dialog, kGainSliderId, platform::kSliderSetRangeMax, kNoRedraw, kGainSliderMax);
  SendToItem(dialog, kGainSliderId, platform::kSliderSetRangeMin, kNoRedraw, 0);
  SendToItem(dialog, kGainSliderId, platform::kSliderSetPosition, kRedraw,
             static_cast<intptr_t>(gainPosition > INT32_MAX ? INT32_MAX : gainPosition));
  // Passes false when the opening position was flagged, so only gain and the two labels are
  // written.
  UpdateFromSliders(params, dialog, !opening.leaveFrequency);
}

// Leaves a twelfth of an inch of the dialog showing at the screen's right edge.
void MoveToScreenEdge(WindowHandle dialog) {
  platform::WindowRect rect{};
  platform::GetWindowRectangle(dialog, &rect);
  const int32_t pixelsPerInch =
      platform::GetWindowDeviceCaps(dialog, platform::kDeviceCapsPixelsPerInchX);
  const int32_t screenWidth = platform::GetSystemMetric(platform::kSystemMetricScreenWidth);
  // At 96 pixels per inch the offset is 96 x 8 / 96 = 8 pixels, and at 144 it is 12; the top edge
  // is kept and the size and stacking order are unchanged.
  platform::SetWindowPosition(dialog, screenWidth - pixelsPerInch * 8 / 96, rect.top, 0, 0,
                              platform::kWindowPositionNoSize | platform::kWindowPositionNoZOrder);
}

}  // namespace

// Returns 0 for every message, handled or not.
intptr_t BoostDialogProc(settings::SharedParams& params, WindowHandle dialog, uint32_t message,
                         uintptr_t wordParam, intptr_t /*longParam*/) {
  switch (message) {
    case platform::kMessageInitDialog:
      InitialiseSliders(params, dialog);
      break;
    case platform::kMessageHorizontalScroll:
      UpdateFromSliders(params, dialog, true);
      break;
    case platform::kMessageCommand:
      // The whole word: identifier and notification code together.
      if (wordParam == platform::kCommandCancel) {
        platform::EndModalDialog(dialog, platform::kCommandCancel);
      } else if (wordParam == kCommandMoveToScreenEdge) {
        MoveToScreenEdge(dialog);
      }
      break;
    default:
      break;
  }
  return 0;
}

intptr_t FilterDialogProc(settings::SharedParams& params, WindowHandle dialog, uint32_t message,
                          uintptr_t wordParam, intptr_t longParam) {
  if (message == platform::kMessageInitDialog) {
    // Set before delegating, so the very first label update already uses the short name.
    platform::SetWindowUserData(dialog, 1);  // short frequency label
    BoostDialogProc(params, dialog, message, wordParam, longParam);
    // Entries are added in kFilterTypeListEntries order, so each list index equals a type value
    // and the stored type can select directly.
    for (const char16_t* name : kFilterTypeListEntries) {
      SendToItem(dialog, kFilterTypeListId, platform::kListAddEntry, 0,
                 reinterpret_cast<intptr_t>(name));
    }
    // A type outside the list selects nothing.
    SendToItem(dialog, kFilterTypeListId, platform::kListSetSelection,
               static_cast<uintptr_t>(static_cast<intptr_t>(params.type.load(kRelaxed))), 0);
    return 0;
  }
  // Unlike BoostDialogProc, this splits the word into identifier and notification code.
  const bool isSelectionChange =
      message == platform::kMessageCommand && platform::CommandId(wordParam) == kFilterTypeListId &&
      platform::CommandNotification(wordParam) == platform::kListSelectionChanged;
  if (isSelectionChange) {
    params.type.store(
        static_cast<int32_t>(SendToItem(dialog, kFilterTypeListId, platform::kListGetSelection, 0, 0)),
        kRelaxed);
    return 0;
  }
  // Scrolls, cancel and the move command all fall through to the boost handling.
  return BoostDialogProc(params, dialog, message, wordParam, longParam);
}

}  // namespace sonquet::ui
