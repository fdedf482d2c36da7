#pragma once
#include <cstddef>
#include <optional>

#include "sonquet/platform/emulated/dialog_driver.h"

// The user's side of a modal dialog in a terminal (ncurses): the template's
// layout drawn in character cells, keys turned into the actions the dialog
// manager delivers to the dialog procedure.
//
//   Tab / Shift-Tab        next / previous control, in template order
//   Left Right             slider one step (a line scroll)
//   PgUp PgDn              slider a fifth of its range (a page scroll)
//   Home End               slider to either end
//   Up Down                list: the previous / next entry (a selection change)
//   Esc, q                 close (the cancel command)

namespace sonquet::host {

class TerminalDialog : public platform::emulated::DialogEventSource {
 public:
  TerminalDialog();
  ~TerminalDialog() override;
  TerminalDialog(const TerminalDialog&) = delete;
  TerminalDialog& operator=(const TerminalDialog&) = delete;

  std::optional<platform::emulated::DialogEvent> NextEvent(
      const platform::emulated::DialogView& view) override;

 private:
  void Draw(const platform::emulated::DialogView& view) const;
  std::optional<platform::emulated::DialogEvent> ActOnKey(
      int key, const platform::emulated::DialogView& view);
  void MoveFocus(const platform::emulated::DialogView& view, int direction);

  std::size_t focus_ = 0;  // index into the view's controls
  bool focusChosen_ = false;
};

}  // namespace sonquet::host
