// The emulated dialog manager: controls built from a template, the messages
// the dialog procedures rely on, and the modal loop.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "scripted_dialog.h"
#include "sonquet/platform/dialog.h"
#include "sonquet/platform/dialog_template.h"
#include "sonquet/platform/resources.h"

namespace sonquet::platform {
namespace {

using emulated::DialogEvent;
using emulated::DialogView;

// A slider named by its class name, a label and a list given by class atoms, with ids 10, 11 and
// 12; the tests address the controls by these ids.
constexpr DialogControlLayout kControls[] = {
    {0x50010014, 0, 5, 5, 100, 10, 10, 0, u"MSCTLS_TRACKBAR32", u"Slider1"},
    {0x50020000, 0, 5, 20, 100, 8, 11, kClassAtomStatic, {}, u"start"},
    {0x50210003, 0, 5, 30, 100, 60, 12, kClassAtomComboBox, {}, u""},
};
constexpr DialogLayout kLayout = {0x80C800C0, 0, 0, 0, 120, 50, u"Test", 8, u"System", kControls};
// Serialized at compile time into a byte array sized by DialogTemplateSize; every test runs these
// bytes, and the truncation test cuts them short.
constexpr auto kTemplate = SerializeDialogTemplate<DialogTemplateSize(kLayout)>(kLayout);

// A procedure that hands every message to a test's lambda, and ends the
// dialog on the cancel command like a real one.
std::function<void(WindowHandle, uint32_t, uintptr_t, intptr_t)> gOnMessage;
// Each call's message and word, in arrival order. Tests index into it: entry 0 is the init message
// and entry 1 the first scripted event.
std::vector<std::pair<uint32_t, uintptr_t>> gMessages;

// Records the message before the test's lambda runs and returns 0. Cancel ends the dialog with 7,
// which is what Run returns when the script runs out.
intptr_t RecordingProcedure(WindowHandle dialog, uint32_t message, uintptr_t word, intptr_t lparam) {
  gMessages.emplace_back(message, word);
  if (gOnMessage) gOnMessage(dialog, message, word, lparam);
  if (message == kMessageCommand && word == kCommandCancel) EndModalDialog(dialog, 7);
  return 0;
}

class DialogManagerTest : public testing::Test {
 protected:
  // The globals outlive each test, so they are reset before every one.
  void SetUp() override {
    gMessages.clear();
    gOnMessage = nullptr;
  }
  // Cleared so that a lambda capturing a finished test's locals is never called.
  void TearDown() override { gOnMessage = nullptr; }

  // script_ is kept in the fixture so its views can still be read after the modal loop returns;
  // the scoped source installs the script only for this call.
  intptr_t Run(std::vector<DialogEvent> events, intptr_t initParam = 0) {
    script_ = std::make_unique<test::ScriptedDialog>(std::move(events));
    emulated::ScopedDialogEventSource scope(*script_);
    return RunModalDialog(nullptr, kTemplate, nullptr, RecordingProcedure, initParam);
  }
  std::unique_ptr<test::ScriptedDialog> script_;
};

TEST_F(DialogManagerTest, BuildsTheControlsOfTheTemplate) {
  EXPECT_EQ(Run({}), 7);
  // Slider range 0 to 100 and list selection -1 are the values the dialog manager starts these
  // controls with.
  const DialogView& view = script_->views().front();
  EXPECT_EQ(view.caption, u"Test");
  ASSERT_EQ(view.controls.size(), 3u);
  EXPECT_EQ(view.controls[0].kind, emulated::ControlKind::kSlider);  // class names ignore case
  EXPECT_EQ(view.controls[0].sliderMinimum, 0);
  EXPECT_EQ(view.controls[0].sliderMaximum, 100);
  EXPECT_EQ(view.controls[1].kind, emulated::ControlKind::kLabel);
  EXPECT_EQ(view.controls[1].text, u"start");
  EXPECT_EQ(view.controls[2].kind, emulated::ControlKind::kList);
  EXPECT_EQ(view.controls[2].listSelection, -1);
  ASSERT_FALSE(gMessages.empty());
  EXPECT_EQ(gMessages.front().first, kMessageInitDialog);
}

TEST_F(DialogManagerTest, SliderLimitsPositionsToItsRange) {
  std::vector<intptr_t> positions;
  gOnMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t, intptr_t) {
    if (message != kMessageInitDialog) return;
    // Positions requested below 0 or above 7000 are clamped, so -693 reads back as 0 and 7313 as
    // 7000.
    SendItemMessage(dialog, 10, kSliderSetRangeMax, 0, 7000);
    SendItemMessage(dialog, 10, kSliderSetRangeMin, 0, 0);
    for (intptr_t requested : {-693, 0, 3913, 7000, 7313}) {
      SendItemMessage(dialog, 10, kSliderSetPosition, 1, requested);
      positions.push_back(SendItemMessage(dialog, 10, kSliderGetPosition, 0, 0));
    }
    // Narrowing the range pulls the position in.
    SendItemMessage(dialog, 10, kSliderSetRangeMax, 0, 100);
    positions.push_back(SendItemMessage(dialog, 10, kSliderGetPosition, 0, 0));
  };
  // After the range is narrowed to 100, the moves to 250 and -4 clamp to 100 and 0; views 1 and 2
  // are taken after each move.
  Run({DialogEvent::MoveSlider(10, 250), DialogEvent::MoveSlider(10, -4)});
  EXPECT_EQ(positions, (std::vector<intptr_t>{0, 0, 3913, 7000, 7000, 100}));
  EXPECT_EQ(script_->views()[1].Find(10)->sliderPosition, 100);
  EXPECT_EQ(script_->views()[2].Find(10)->sliderPosition, 0);
  // A user's move arrives as a scroll message after the slider moved.
  EXPECT_EQ(gMessages[1].first, kMessageHorizontalScroll);
  // The word carries the position 100 in its high 16 bits and the scroll code in its low bits.
  EXPECT_EQ(gMessages[1].second, (uintptr_t{100} << 16) | kScrollThumbPosition);
}

TEST_F(DialogManagerTest, ListKeepsInsertionOrderAndRejectsIndicesOutside) {
  std::vector<intptr_t> results;
  gOnMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t, intptr_t) {
    if (message != kMessageInitDialog) return;
    for (const char16_t* entry : {u"b", u"a", u"c"}) {
      results.push_back(SendItemMessage(dialog, 12, kListAddEntry, 0, reinterpret_cast<intptr_t>(entry)));
    }
    // Setting index 1 selects and returns it; 3 is past the three entries and -1 is outside too,
    // so both return -1 and leave no selection.
    for (intptr_t index : {1, 3, 2, -1}) {
      results.push_back(SendItemMessage(dialog, 12, kListSetSelection,
                                        static_cast<uintptr_t>(index), 0));
      results.push_back(SendItemMessage(dialog, 12, kListGetSelection, 0, 0));
    }
  };
  Run({DialogEvent::PickListEntry(12, 2)});
  EXPECT_EQ(results, (std::vector<intptr_t>{0, 1, 2, 1, 1, -1, -1, 2, 2, -1, -1}));
  const auto* list = script_->views().front().Find(12);
  EXPECT_EQ(list->listEntries, (std::vector<std::u16string>{u"b", u"a", u"c"}));
  EXPECT_EQ(script_->views()[1].Find(12)->listSelection, 2);
  // A picked entry arrives as a command with 1 in the high word and id 12 in the low.
  EXPECT_EQ(gMessages[1], (std::pair<uint32_t, uintptr_t>{kMessageCommand, (1u << 16) | 12u}));
}

TEST_F(DialogManagerTest, UserDataTextAndWindowPlacement) {
  std::vector<intptr_t> seen;
  gOnMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t, intptr_t lparam) {
    if (message != kMessageInitDialog) return;
    seen.push_back(lparam);
    seen.push_back(GetWindowUserData(dialog));
    // SetWindowUserData returns the previous value, 0, then reads back 5. SetItemText on the
    // missing id 99 fails, and the move keeps the size, so the width change is 0. The 96 and 320
    // are what the emulation reports.
    seen.push_back(SetWindowUserData(dialog, 5));
    seen.push_back(GetWindowUserData(dialog));
    SetItemText(dialog, 11, u"changed");
    seen.push_back(SetItemText(dialog, 99, u"nowhere"));
    WindowRect before{};
    GetWindowRectangle(dialog, &before);
    SetWindowPosition(dialog, 300, 40, 0, 0, kWindowPositionNoSize | kWindowPositionNoZOrder);
    WindowRect after{};
    GetWindowRectangle(dialog, &after);
    seen.push_back(after.left);
    seen.push_back(after.top);
    seen.push_back((after.right - after.left) - (before.right - before.left));
    seen.push_back(GetWindowDeviceCaps(dialog, kDeviceCapsPixelsPerInchX));
    seen.push_back(GetSystemMetric(kSystemMetricScreenWidth));
  };
  Run({}, 1234);
  EXPECT_EQ(seen, (std::vector<intptr_t>{1234, 0, 0, 5, 0, 300, 40, 0, 96, 320}));
  EXPECT_EQ(script_->views().front().Find(11)->text, u"changed");
}

TEST_F(DialogManagerTest, OnlyTheProcedureEndsTheDialog) {
  // Commands other than cancel leave it open; the script running out closes
  // it as the close box does.
  EXPECT_EQ(Run({DialogEvent::Command(kCommandOk), DialogEvent::Command(1003)}), 7);
  EXPECT_EQ(script_->actionsTaken(), 2u);
  EXPECT_EQ(gMessages.back(), (std::pair<uint32_t, uintptr_t>{kMessageCommand, kCommandCancel}));

  // A procedure that never ends the dialog does not hang the caller.
  test::ScriptedDialog none({});
  emulated::ScopedDialogEventSource scope(none);
  auto ignoreAll = [](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
  // With no way to end, the loop gives up once the script is exhausted and returns -1.
  EXPECT_EQ(RunModalDialog(nullptr, kTemplate, nullptr, ignoreAll, 0), -1);
}

TEST_F(DialogManagerTest, OperationsOnUnknownWindowsAreHarmless) {
  // A handle the dialog manager never created; each call returns 0 or false instead of failing.
  auto* bogus = reinterpret_cast<WindowHandle>(0x1000);
  EXPECT_EQ(SendItemMessage(bogus, 10, kSliderGetPosition, 0, 0), 0);
  EXPECT_FALSE(SetItemText(bogus, 11, u"x"));
  EXPECT_EQ(GetWindowUserData(bogus), 0);
  EXPECT_FALSE(EndModalDialog(bogus, 2));
  WindowRect rect{};
  EXPECT_FALSE(GetWindowRectangle(bogus, &rect));
}

TEST_F(DialogManagerTest, UnusableTemplatesAreRefused) {
  std::array<uint8_t, 8> truncated{};
  std::copy_n(kTemplate.begin(), truncated.size(), truncated.begin());
  // Only the first 8 bytes; the procedure is never called, so gMessages stays empty, as the last
  // check confirms.
  EXPECT_EQ(RunModalDialog(nullptr, truncated, nullptr, RecordingProcedure, 0), -1);
  // Every proper prefix of the template, down to empty, must be refused.
  for (std::size_t length = 0; length < kTemplate.size(); ++length) {
    EXPECT_FALSE(ParseDialogTemplate(std::span(kTemplate.data(), length)).has_value()) << length;
  }
  auto extended = kTemplate;
  extended[0] = 0x01;
  extended[1] = 0x00;
  extended[2] = 0xFF;
  extended[3] = 0xFF;
  // With the first four bytes replaced, the parser refuses the template outright.
  EXPECT_FALSE(ParseDialogTemplate(extended).has_value());
  EXPECT_TRUE(gMessages.empty());
}

}  // namespace
}  // namespace sonquet::platform
