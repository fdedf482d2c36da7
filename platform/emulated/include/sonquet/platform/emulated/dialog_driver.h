#pragma once
// How the emulated dialog manager is driven and observed. A modal dialog
// draws the user's actions from a DialogEventSource: a scripted one in tests,
// an interactive terminal front end in the host. The same dialog runs under
// either without change.

#include <cstdint>
#include <optional>

#include "sonquet/platform/dialog_view.h"

namespace sonquet::platform::emulated {

using platform::ControlKind;
using platform::ControlView;
using platform::DialogEvent;
using platform::DialogView;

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
