/*
 * Emulates modal dialogs built from parsed templates. Each DialogWindow copies its template, makes
 * one DialogControl per item, classified by class atom or name, and registers its own address in a
 * process-wide set. LookUpDialog turns a handle back into a dialog only while it is in that set,
 * from construction to destruction. Slider and list controls keep state that HandleMessage
 * changes; View copies that state out for display.
 */
#include "dialog_window.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace sonquet::platform::emulated {

namespace {

constexpr int32_t kBaseUnitWidth = 8;    // pixels; a dialog unit is a quarter of it
constexpr int32_t kBaseUnitHeight = 16;  // pixels; a dialog unit is an eighth of it
constexpr int32_t kFramePixels = 2;
constexpr int32_t kCaptionPixels = 18;

std::mutex gLiveDialogsMutex;
// Addresses of dialogs constructed and not yet destroyed. The mutex guards the set because lookups
// may come from any thread.
std::unordered_set<const DialogWindow*> gLiveDialogs;

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

ControlKind KindOf(const ParsedDialogControl& item) {
  if (item.classAtom == kClassAtomStatic) return ControlKind::kLabel;
  if (item.classAtom == kClassAtomComboBox) return ControlKind::kList;
  if (item.classAtom == 0 && EqualsIgnoringAsciiCase(item.className, kSliderClass)) {
    return ControlKind::kSlider;
  }
  return ControlKind::kOther;
}

}  // namespace

// Clamps in 64 bits, so any value fits before narrowing. std::clamp needs minimum <= maximum,
// which both range setters keep.
void DialogControl::SetSliderPosition(int64_t position) {
  sliderPosition = static_cast<int32_t>(std::clamp<int64_t>(position, sliderMinimum, sliderMaximum));
}

intptr_t DialogControl::SelectListEntry(intptr_t index) {
  if (index < 0 || index >= static_cast<intptr_t>(listEntries.size())) {
    listSelection = -1;
    return kListError;
  }
  listSelection = static_cast<int32_t>(index);
  return index;
}

intptr_t DialogControl::HandleMessage(uint32_t message, uintptr_t wordParam, intptr_t longParam) {
  // Messages arrive as machine words; the controls take 32-bit values.
  const auto longValue = static_cast<int32_t>(longParam);
  if (kind == ControlKind::kSlider) {
    switch (message) {
      case kSliderGetPosition:
        return sliderPosition;
      case kSliderSetPosition:
        SetSliderPosition(longValue);
        return 0;
      case kSliderSetRangeMin:
        // Raising the minimum above the maximum pulls the maximum up with it, then the position is
        // re-clamped. For example, range 0..100 at 50 with minimum set to 120 becomes 120..120 at
        // 120.
        sliderMinimum = longValue;
        sliderMaximum = std::max(sliderMaximum, sliderMinimum);
        SetSliderPosition(sliderPosition);
        return 0;
      case kSliderSetRangeMax:
        sliderMaximum = longValue;
        sliderMinimum = std::min(sliderMinimum, sliderMaximum);
        SetSliderPosition(sliderPosition);
        return 0;
      default:
        return 0;
    }
  }
  if (kind == ControlKind::kList) {
    switch (message) {
      case kListAddEntry: {
        const auto* entry = reinterpret_cast<const char16_t*>(longParam);
        listEntries.emplace_back(entry != nullptr ? entry : u"");
        return static_cast<intptr_t>(listEntries.size() - 1);
      }
      case kListGetSelection:
        return listSelection;
      case kListSetSelection:
        // wordParam is truncated to 32 bits and then sign-extended, so 0xFFFFFFFF becomes -1,
        // which clears the selection and returns kListError.
        return SelectListEntry(static_cast<intptr_t>(static_cast<int32_t>(wordParam)));
      default:
        return 0;
    }
  }
  return 0;
}

// Client size is width·8/4 by height·16/8 pixels, plus frame and caption. For example, 160×100
// units gives 320×200, so the rect is 324×222.
WindowRect DialogRectInPixels(int16_t width, int16_t height) {
  const int32_t clientWidth = width * kBaseUnitWidth / 4;
  const int32_t clientHeight = height * kBaseUnitHeight / 8;
  return {0, 0, clientWidth + 2 * kFramePixels, clientHeight + 2 * kFramePixels + kCaptionPixels};
}

// Registration comes last, so a lookup never finds a dialog whose controls are not yet built.
DialogWindow::DialogWindow(const ParsedDialogTemplate& parsed, WindowHandle ownerWindow)
    : layout(parsed), owner(ownerWindow), rect(DialogRectInPixels(parsed.width, parsed.height)) {
  controls.reserve(layout.controls.size());
  for (const ParsedDialogControl& item : layout.controls) {
    DialogControl control;
    control.item = item;
    control.kind = KindOf(item);
    control.text = item.text;
    controls.push_back(std::move(control));
  }
  const std::lock_guard lock(gLiveDialogsMutex);
  gLiveDialogs.insert(this);
}

DialogWindow::~DialogWindow() {
  const std::lock_guard lock(gLiveDialogsMutex);
  gLiveDialogs.erase(this);
}

// Linear search; with duplicate ids the first control wins.
DialogControl* DialogWindow::FindControl(int32_t id) {
  for (DialogControl& control : controls) {
    if (control.item.id == id) return &control;
  }
  return nullptr;
}

// A copy of the current state; later changes to the controls do not reach it.
DialogView DialogWindow::View() const {
  DialogView view;
  view.caption = layout.caption;
  view.width = layout.width;
  view.height = layout.height;
  view.rect = rect;
  for (const DialogControl& control : controls) {
    ControlView c;
    c.id = control.item.id;
    c.kind = control.kind;
    c.style = control.item.style;
    c.x = control.item.x;
    c.y = control.item.y;
    c.width = control.item.width;
    c.height = control.item.height;
    c.text = control.text;
    c.sliderMinimum = control.sliderMinimum;
    c.sliderMaximum = control.sliderMaximum;
    c.sliderPosition = control.sliderPosition;
    c.listEntries = control.listEntries;
    c.listSelection = control.listSelection;
    view.controls.push_back(std::move(c));
  }
  return view;
}

// The handle is only cast, not used, until membership is checked, so any value may be passed. The
// returned pointer is used without the lock.
DialogWindow* LookUpDialog(WindowHandle window) {
  auto* dialog = reinterpret_cast<DialogWindow*>(window);
  const std::lock_guard lock(gLiveDialogsMutex);
  return gLiveDialogs.contains(dialog) ? dialog : nullptr;
}

}  // namespace sonquet::platform::emulated
