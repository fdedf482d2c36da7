#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sonquet/platform/dialog.h"
#include "sonquet/platform/dialog_template.h"
#include "sonquet/platform/emulated/dialog_driver.h"

namespace sonquet::platform::emulated {

// A control built from its template item, with the state the dialog
// procedures can reach through messages.
struct DialogControl {
  ParsedDialogControl item;
  ControlKind kind = ControlKind::kOther;
  std::u16string text;
  int32_t sliderMinimum = 0;  // a new slider's range is 0..100
  int32_t sliderMaximum = 100;
  int32_t sliderPosition = 0;
  std::vector<std::u16string> listEntries;  // insertion order
  int32_t listSelection = -1;

  intptr_t HandleMessage(uint32_t message, uintptr_t wordParam, intptr_t longParam);
  void SetSliderPosition(int64_t position);
  intptr_t SelectListEntry(intptr_t index);
};

// A live modal dialog. Its address is its window handle while it is
// registered (from creation until the modal loop returns).
struct DialogWindow {
  explicit DialogWindow(const ParsedDialogTemplate& parsed, WindowHandle owner);
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  WindowHandle Handle() { return reinterpret_cast<WindowHandle>(this); }
  DialogControl* FindControl(int32_t id);
  DialogView View() const;

  ParsedDialogTemplate layout;
  std::vector<DialogControl> controls;
  WindowHandle owner = nullptr;
  intptr_t userData = 0;
  WindowRect rect{};
  bool ended = false;
  intptr_t result = 0;
};

// The dialog behind a handle, or null for anything not live. Dialogs run on
// one thread each; the lookup itself is safe from any thread.
DialogWindow* LookUpDialog(WindowHandle window);

// Pixel size of a dialog of the given size in dialog units, frame and
// caption included: the emulated font's base units are 8 x 16 pixels.
WindowRect DialogRectInPixels(int16_t width, int16_t height);

}  // namespace sonquet::platform::emulated
