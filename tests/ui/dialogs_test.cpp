// Both configuration dialogs, run modally by the platform's dialog manager
// under a scripted user.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scripted_dialog.h"
#include "sonquet/platform/dialog.h"
#include "sonquet/platform/resources.h"
#include "sonquet/ui/dialog_layouts.h"
#include "sonquet/ui/dialog_procedures.h"
#include "sonquet/ui/slider_mapping.h"

namespace sonquet::ui {
namespace {

using platform::DialogEvent;
using platform::DialogView;

// Dialog procedures take no context: these hand the test's parameters on.
settings::SharedParams* gParams = nullptr;
// Plain procedures with the dialog manager's signature; each forwards to the shared procedure with
// the parameters gParams points at, so gParams must be set before any dialog runs.
intptr_t SONQUET_PLATFORM_CALLBACK BoostProc(platform::WindowHandle d, uint32_t m, uintptr_t w,
                                             intptr_t l) {
  return BoostDialogProc(*gParams, d, m, w, l);
}
intptr_t SONQUET_PLATFORM_CALLBACK FilterProc(platform::WindowHandle d, uint32_t m, uintptr_t w,
                                              intptr_t l) {
  return FilterDialogProc(*gParams, d, m, w, l);
}

enum class Which { kBoost, kFilter };

// Widens each char of the decimal text to UTF-16, which is enough for the digits and minus sign
// to_string produces.
std::u16string Number(int32_t n) {
  const std::string text = std::to_string(n);
  return {text.begin(), text.end()};
}

class DialogsTest : public testing::Test {
 protected:
  // Points the procedures at this fixture's parameters and runs RegisterDialogControls before any
  // dialog is made.
  void SetUp() override {
    gParams = &params_;
    platform::RegisterDialogControls();
  }
  void TearDown() override { gParams = nullptr; }

  void Set(int32_t frequency, int32_t gain, int32_t type = 0) {
    params_.frequency = frequency;
    params_.gain = gain;
    params_.type = type;
  }

  // Runs a dialog through `events`; returns the modal result.
  intptr_t Run(Which which, std::vector<DialogEvent> events) {
    // The script lives in the fixture so Opened and Last can still read its views after the dialog
    // has returned; the scope installs the driving hooks for this run only.
    script_ = std::make_unique<test::ScriptedDialog>(std::move(events));
    test::ScopedDialogEventSource scope(*script_);
    if (which == Which::kBoost) {
      return platform::RunModalDialog(nullptr, kBoostDialogTemplate, nullptr, BoostProc, 0);
    }
    return platform::RunModalDialog(nullptr, kFilterDialogTemplate, nullptr, FilterProc, 0);
  }

  // Opened is the dialog before the first action; Last is the dialog once the script ran out. Both
  // need at least one recorded view.
  const DialogView& Opened() const { return script_->views().front(); }
  const DialogView& Last() const { return script_->views().back(); }
  // Both expect the control id to exist in the view.
  static std::u16string Text(const DialogView& view, uint16_t id) { return view.Find(id)->text; }
  static int32_t Position(const DialogView& view, uint16_t id) { return view.Find(id)->sliderPosition; }

  settings::SharedParams params_;
  std::unique_ptr<test::ScriptedDialog> script_;
};

TEST_F(DialogsTest, OpensOnTheCurrentValues) {
  Set(60, 15, 5);
  for (Which which : {Which::kBoost, Which::kFilter}) {
    // With no actions the driver closes the dialog as by the close box, and the modal result is 2.
    EXPECT_EQ(Run(which, {}), 2);
    EXPECT_EQ(Position(Opened(), kFrequencySliderId), 1099);  // 1098 would give 59 Hz
    // The gain position is gain + 50 on a 0 to 100 slider: 15 dB gives 65.
    EXPECT_EQ(Position(Opened(), kGainSliderId), 65);
    EXPECT_EQ(Opened().Find(kFrequencySliderId)->sliderMaximum, 7000);
    EXPECT_EQ(Opened().Find(kGainSliderId)->sliderMaximum, 100);
    EXPECT_EQ(Text(Opened(), kFrequencyLabelId), which == Which::kBoost ? u"Frequency: 60Hz" : u"Freq: 60Hz");
    EXPECT_EQ(Text(Opened(), kGainLabelId), u"Boost: 15dB");
    EXPECT_EQ(params_.frequency.load(), 60);
    EXPECT_EQ(params_.gain.load(), 15);
  }
  EXPECT_EQ(Opened().caption, u"Adjust Filter");
  const auto* list = Opened().Find(kFilterTypeListId);
  ASSERT_EQ(list->listEntries.size(), 8u);
  EXPECT_EQ(list->listEntries[0], u"Global Preamp");
  EXPECT_EQ(list->listEntries[7], u"Peaking (Freq. Boost)");
  // The list index is the type, so type 5 selects entry 5.
  EXPECT_EQ(list->listEntries[list->listSelection], u"Lowshelf (Bass Boost)");
}

TEST_F(DialogsTest, SliderMovesWriteBothParametersAndLabels) {
  struct Case {
    int32_t position;
    int32_t frequency;
  };
  // Position 0 gives the 20 Hz bottom, 7000 the 21932 Hz top and 3913 gives 1000 Hz; 1098 and 1099
  // give 59 and 60 Hz.
  const Case cases[] = {{1098, 59}, {1099, 60}, {0, 20}, {3913, 1000}, {7000, 21932}};
  for (Which which : {Which::kBoost, Which::kFilter}) {
    for (const Case& c : cases) {
      Set(60, 15);
      Run(which, {DialogEvent::MoveSlider(kFrequencySliderId, c.position)});
      const std::u16string name = which == Which::kBoost ? u"Frequency: " : u"Freq: ";
      EXPECT_EQ(Text(Last(), kFrequencyLabelId), name + Number(c.frequency) + u"Hz");
      EXPECT_EQ(params_.frequency.load(), c.frequency);
    }
  }
}

TEST_F(DialogsTest, AnyScrollRewritesBothParametersFromTheSliders) {
  Set(1000, 10);
  // Whatever else changed them, a scroll from either slider, with any code,
  // rewrites both from the positions.
  struct Injector : test::DialogEventSource {
    settings::SharedParams* params;
    int step = 0;
    std::vector<DialogView> views;
    std::optional<DialogEvent> NextEvent(const DialogView& view) override {
      views.push_back(view);
      switch (step++) {
        case 0:
          params->frequency = 5;
          params->gain = 44;
          return DialogEvent::MoveSlider(kGainSliderId, 30, platform::kScrollLineLeft);
        case 1:
          params->frequency = 6;
          return DialogEvent::MoveSlider(kFrequencySliderId, 3913, platform::kScrollThumbTrack);
        default:
          return std::nullopt;
      }
    }
  } injector;
  injector.params = &params_;
  test::ScopedDialogEventSource scope(injector);
  platform::RunModalDialog(nullptr, kBoostDialogTemplate, nullptr, BoostProc, 0);
  ASSERT_EQ(injector.views.size(), 3u);
  // views[1] follows the gain scroll: the frequency slider, opened at 1000 Hz, rewrote frequency
  // over the injected 5, and position 30 gives 30 - 50 = -20 dB over the injected 44.
  EXPECT_EQ(Text(injector.views[1], kFrequencyLabelId), u"Frequency: 1000Hz");
  EXPECT_EQ(Text(injector.views[1], kGainLabelId), u"Boost: -20dB");
  // The thumb-track scroll at step 1 rewrote frequency again over the injected 6.
  EXPECT_EQ(params_.frequency.load(), 1000);
  EXPECT_EQ(params_.gain.load(), -20);
}

TEST_F(DialogsTest, ValuesOutsideTheSlidersAreLimitedOnOpening) {
  struct Case {
    int32_t frequency, gain;
    int32_t frequencyPosition, gainPosition;
    int32_t openedFrequency, openedGain;
    std::u16string frequencyLabel, gainLabel;
  };
  // Out-of-range values clamp to the slider ends: 10 Hz sits at position 0 and reopens as 20 Hz,
  // 60 dB sits at 100 and reopens as 50 dB.
  const Case cases[] = {
      {10, 60, 0, 100, 20, 50, u"Frequency: 20Hz", u"Boost: 50dB"},
      {30000, -80, 7000, 0, 21932, -50, u"Frequency: 21932Hz", u"Boost: -50dB"},
      {0, INT32_MAX, 0, 100, 20, 50, u"Frequency: 20Hz", u"Boost: 50dB"},
      {-5, INT32_MIN, 0, 0, 20, -50, u"Frequency: 20Hz", u"Boost: -50dB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz " << c.gain << " dB");
    Set(c.frequency, c.gain);
    Run(Which::kBoost, {});
    EXPECT_EQ(Position(Opened(), kFrequencySliderId), c.frequencyPosition);
    EXPECT_EQ(Position(Opened(), kGainSliderId), c.gainPosition);
    // Opening writes the clamped values back to the parameters, not only to the slider positions.
    EXPECT_EQ(params_.frequency.load(), c.openedFrequency);
    EXPECT_EQ(params_.gain.load(), c.openedGain);
    EXPECT_EQ(Text(Opened(), kFrequencyLabelId), c.frequencyLabel);
    EXPECT_EQ(Text(Opened(), kGainLabelId), c.gainLabel);
  }
}

TEST_F(DialogsTest, OpeningNeverMovesAFrequencyWithinRange) {
  // A sample across the range: slider_mapping_test checks every frequency;
  // here each opening is a real dialog, tens of milliseconds under Wine.
  for (int32_t frequency = 20; frequency <= 21932; frequency += 997) {
    // Two frequencies near the 21932 Hz top join each sampled one, which run 997 Hz apart from 20.
    for (int32_t f : {frequency, 21920, 21931}) {
      Set(f, 0);
      // Three openings in a row: each starts from what the previous one left, so a value that
      // drifted on opening would show.
      for (int opening = 0; opening < 3; ++opening) Run(Which::kFilter, {});
      ASSERT_EQ(params_.frequency.load(), f);
      ASSERT_EQ(Text(Opened(), kFrequencyLabelId), u"Freq: " + Number(f) + u"Hz");
    }
  }
  // Until the user moves the slider: then the slider's value counts.
  Set(21920, 0);
  Run(Which::kBoost, {DialogEvent::MoveSlider(kGainSliderId, 50)});
  // Moving the gain slider also rewrites frequency from its slider, so frequency becomes that
  // position's mapping, which need not equal 21920.
  EXPECT_EQ(params_.frequency.load(), PositionToFrequency(Position(Last(), kFrequencySliderId)));
}

TEST_F(DialogsTest, PickingAnEntrySetsTheTypeAtOnce) {
  Set(60, 15, 5);
  struct Picker : test::DialogEventSource {
    settings::SharedParams* params;
    std::vector<int32_t> typesSeen;
    std::optional<DialogEvent> NextEvent(const DialogView&) override {
      // Reads the type as each step begins: the first time before any action, the second right
      // after the pick.
      typesSeen.push_back(params->type.load());
      if (typesSeen.size() == 1) return DialogEvent::PickListEntry(kFilterTypeListId, 4);
      return std::nullopt;
    }
  } picker;
  picker.params = &params_;
  test::ScopedDialogEventSource scope(picker);
  platform::RunModalDialog(nullptr, kFilterDialogTemplate, nullptr, FilterProc, 0);
  EXPECT_EQ(picker.typesSeen, (std::vector<int32_t>{5, 4}));  // before the dialog closed
}

TEST_F(DialogsTest, TypeOutsideTheListSelectsNothingAndStays) {
  // Types 8 and -1 match no entry, so the list shows no selection and a slider move leaves the
  // type alone.
  for (int32_t type : {8, -1}) {
    Set(60, 15, type);
    Run(Which::kFilter, {DialogEvent::MoveSlider(kGainSliderId, 70)});
    EXPECT_EQ(Opened().Find(kFilterTypeListId)->listSelection, -1);
    EXPECT_EQ(params_.type.load(), type);
  }
}

TEST_F(DialogsTest, OnlyASelectionChangeFromTheListSetsTheType) {
  Set(60, 15, 2);
  // Command words hold the notification code in the high word and the control id in the low: code
  // 1 from a label, code 3 from the list and code 0 from the list, none of which sets the type.
  const uint32_t otherId = (1u << 16) | kGainLabelId;
  const uint32_t otherCode = (3u << 16) | kFilterTypeListId;
  const uint32_t noCode = kFilterTypeListId;
  Run(Which::kFilter,
      {DialogEvent::Command(otherId), DialogEvent::Command(otherCode), DialogEvent::Command(noCode)});
  // All three actions were taken, so none of them closed the dialog.
  EXPECT_EQ(script_->actionsTaken(), 3u);
  EXPECT_EQ(params_.type.load(), 2);
}

TEST_F(DialogsTest, OkIsIgnoredAndCancelEndsWithTwo) {
  Set(60, 15);
  // Ok leaves the dialog open, the gain move to 40 sets 40 - 50 = -10 dB, and Cancel ends the
  // dialog with 2 before the move to 90 runs.
  EXPECT_EQ(Run(Which::kBoost, {DialogEvent::Command(platform::kCommandOk),
                                DialogEvent::MoveSlider(kGainSliderId, 40),
                                DialogEvent::Command(platform::kCommandCancel),
                                DialogEvent::MoveSlider(kGainSliderId, 90)}),
            2);
  EXPECT_EQ(script_->actionsTaken(), 3u);  // closed by the cancel command
  EXPECT_EQ(params_.gain.load(), -10);     // the last slider value stays
}

TEST_F(DialogsTest, CommandMovesTheDialogToTheScreenEdge) {
  Set(60, 15);
  // Command word 1003 with code 0; views[1] is the dialog after it.
  Run(Which::kBoost, {DialogEvent::Command(1003)});
  const platform::WindowRect before = script_->views()[0].rect;
  const platform::WindowRect after = script_->views()[1].rect;
  // Eight pixels of a 96-per-inch screen from the right edge, at any density.
  const int32_t screenWidth = platform::GetSystemMetric(platform::kSystemMetricScreenWidth);
  const int32_t pixelsPerInch =
      platform::GetWindowDeviceCaps(nullptr, platform::kDeviceCapsPixelsPerInchX);
  // On a 1920-pixel screen at 96 pixels per inch the left edge lands at 1912; at 144 it lands at
  // 1920 - 12 = 1908.
  EXPECT_EQ(after.left, screenWidth - pixelsPerInch * 8 / 96);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

}  // namespace
}  // namespace sonquet::ui
