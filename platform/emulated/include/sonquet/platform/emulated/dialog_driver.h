#pragma once
// How the emulated dialog manager is driven and observed. A modal dialog
// draws the user's actions from a DialogEventSource: a scripted one in tests,
// an interactive terminal front end in the host. The same dialog runs under
// either without change.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sonquet/platform/dialog.h"

namespace sonquet::platform::emulated {

enum class ControlKind { kSlider, kLabel, kList, kOther };

// A control as the user would see it. Positions and sizes in dialog units.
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

  const ControlView* Find(uint16_t id) const;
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

class DialogEventSource {
 public:
  virtual ~DialogEventSource() = default;
  // The next action on the dialog shown as `view`, or nullopt when the user
  // has nothing more to do: the dialog is then closed as by the close box.
  virtual std::optional<DialogEvent> NextEvent(const DialogView& view) = 0;
};

// The source that modal dialogs on this thread draw from; null (the
// default) closes each dialog at once. Returns the previous source.
DialogEventSource* SetDialogEventSource(DialogEventSource* source);

class ScopedDialogEventSource {
 public:
  explicit ScopedDialogEventSource(DialogEventSource& source)
      : previous_(SetDialogEventSource(&source)) {}
  ~ScopedDialogEventSource() { SetDialogEventSource(previous_); }
  ScopedDialogEventSource(const ScopedDialogEventSource&) = delete;
  ScopedDialogEventSource& operator=(const ScopedDialogEventSource&) = delete;

 private:
  DialogEventSource* previous_;
};

// The emulated display: a landscape handheld screen.
inline constexpr int32_t kScreenWidthPixels = 320;
inline constexpr int32_t kScreenHeightPixels = 240;
inline constexpr int32_t kScreenPixelsPerInch = 96;

}  // namespace sonquet::platform::emulated
