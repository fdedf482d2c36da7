#pragma once
// A dialog as its user sees it, and one action of that user: what a dialog
// driver (a scripted test, an interactive front end) reads and does,
// whichever dialog manager runs the dialog.

#include <cstdint>
#include <string>
#include <vector>

#include "sonquet/platform/dialog.h"

namespace sonquet::platform {

enum class ControlKind { kSlider, kLabel, kList, kOther };

// A control as the user would see it. Positions and sizes in dialog units,
// where the dialog manager tells them.
struct ControlView {
  uint16_t id = 0;
  ControlKind kind = ControlKind::kOther;
  uint32_t style = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
  std::u16string text;
  int32_t sliderMinimum = 0, sliderMaximum = 0, sliderPosition = 0;
  std::vector<std::u16string> listEntries;
  int32_t listSelection = -1;  // -1: nothing selected
};

struct DialogView {
  std::u16string caption;
  int16_t width = 0, height = 0;  // dialog units
  WindowRect rect{};              // pixels
  std::vector<ControlView> controls;  // template order, which is the tab order

  const ControlView* Find(uint16_t id) const {
    for (const ControlView& control : controls) {
      if (control.id == id) return &control;
    }
    return nullptr;
  }
};

// One user action.
struct DialogEvent {
  enum class Kind {
    kMoveSlider,     // the slider takes `value`, then the dialog gets a scroll message
    kPickListEntry,  // the list selects `value`, then the dialog gets a selection change
    kCommand,        // a command message with word parameter `commandWord`
    kClose,          // the close box: the cancel command
  };
  Kind kind = Kind::kClose;
  uint16_t controlId = 0;
  int32_t value = 0;
  uint32_t scrollCode = kScrollThumbPosition;
  uint32_t commandWord = 0;

  static DialogEvent MoveSlider(uint16_t id, int32_t position,
                                uint32_t scrollCode = kScrollThumbPosition) {
    return {Kind::kMoveSlider, id, position, scrollCode, 0};
  }
  static DialogEvent PickListEntry(uint16_t id, int32_t index) {
    return {Kind::kPickListEntry, id, index, 0, 0};
  }
  static DialogEvent Command(uint32_t word) { return {Kind::kCommand, 0, 0, 0, word}; }
  static DialogEvent Close() { return {}; }
};

}  // namespace sonquet::platform
