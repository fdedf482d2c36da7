/*
 * Draws a dialog's view with curses and turns keystrokes into dialog events. NextEvent is the
 * loop: on its first call it picks the first control that takes focus, then redraws the whole view
 * before each key and moves focus on Tab or Shift-Tab. It returns on the first key that becomes a
 * slider move, a list pick or a close. Positions are dialog units scaled to character cells inside
 * a frame at a fixed offset. focus_ is an index into the view's controls, so it keeps its meaning
 * only while the view lists them in the same order on each call.
 */
#include "terminal/terminal_dialog.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "base/host_error.h"
#include "base/interruption.h"
#include "sonquet/platform/dialog_template.h"
#include "sonquet/platform/emulated/utf16.h"

namespace sonquet::host {

namespace {

using platform::emulated::ControlKind;
using platform::emulated::ControlView;
using platform::emulated::DialogEvent;
using platform::emulated::DialogView;

// A character cell is 2 dialog units wide and 4 high: a 120 x 50 dialog
// takes 60 x 12 cells inside its frame, which fits an 80 x 24 terminal.
constexpr int kUnitsPerColumn = 2;
constexpr int kUnitsPerRow = 4;
constexpr int kTop = 1;   // the frame's first row
constexpr int kLeft = 2;  // the frame's first column
constexpr int kEscape = 27;

// The +1 steps past the frame's border: x = 10 units lands in column 2 + 1 + 5 = 8.
int Column(int16_t x) { return kLeft + 1 + x / kUnitsPerColumn; }
// y = 20 units lands in row 1 + 1 + 5 = 7.
int Row(int16_t y) { return kTop + 1 + y / kUnitsPerRow; }
// A control narrower than one cell still gets one: width 1 gives max(1, 0) = 1.
int Cells(int16_t width) { return std::max(1, width / kUnitsPerColumn); }

std::string Utf8(const std::u16string& text) { return platform::emulated::Utf16ToUtf8(text); }

bool TakesFocus(const ControlView& control) {
  // Only sliders and lists with the tab-stop style qualify; labels never take focus.
  return (control.style & platform::kStyleTabStop) != 0 &&
         (control.kind == ControlKind::kSlider || control.kind == ControlKind::kList);
}

void DrawSlider(const ControlView& slider, bool focused) {
  const int width = Cells(slider.width);
  // span is at least 1, so an empty range does not divide by zero.
  const int span = std::max(1, slider.sliderMaximum - slider.sliderMinimum);
  // The thumb sits at the position's share of width - 1 cells, computed in 64 bits; range 0..100
  // at 50 with 21 cells gives 50 * 20 / 100 = 10.
  const int thumb = static_cast<int>(static_cast<int64_t>(slider.sliderPosition - slider.sliderMinimum) *
                                     (width - 1) / span);
  std::string track(static_cast<std::size_t>(width), '-');
  // The clamp keeps a position outside the range from indexing past the track.
  track[static_cast<std::size_t>(std::clamp(thumb, 0, width - 1))] = '#';
  if (focused) attron(A_REVERSE);
  mvaddnstr(Row(slider.y), Column(slider.x), track.c_str(), width);
  if (focused) attroff(A_REVERSE);
}

void DrawList(const ControlView& list, bool focused) {
  const int width = Cells(list.width);
  // A negative or out-of-range selection shows an empty box.
  std::string shown = list.listSelection >= 0 &&
                              list.listSelection < static_cast<int32_t>(list.listEntries.size())
                          ? Utf8(list.listEntries[static_cast<std::size_t>(list.listSelection)])
                          : std::string();
  std::string box = "[" + shown;
  // Padding or cutting to width - 2 makes the box exactly width cells once "v]" is added: width 10
  // gives "[", 7 cells of text, then "v]". Narrower boxes are cut to width by mvaddnstr.
  box.resize(static_cast<std::size_t>(std::max(2, width - 2)), ' ');
  box += "v]";
  if (focused) attron(A_REVERSE);
  mvaddnstr(Row(list.y), Column(list.x), box.c_str(), width);
  if (focused) attroff(A_REVERSE);
}

}  // namespace

TerminalDialog::TerminalDialog() {
  // Throwing here ends construction, so the destructor's endwin runs only for a screen that
  // started.
  if (initscr() == nullptr) throw RuntimeFailure("configure: cannot start the terminal");
  // Keys arrive without waiting for Enter and are not echoed, and keypad mode delivers arrows and
  // paging keys as single KEY_ codes.
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  // A short delay lets a lone Esc close quickly instead of being held as the start of an escape
  // sequence.
  set_escdelay(25);
  curs_set(0);
}

TerminalDialog::~TerminalDialog() { endwin(); }

void TerminalDialog::Draw(const DialogView& view) const {
  erase();
  // Frame size in cells, with 2 for the border: a 120 x 50 dialog gives 62 x 14.
  const int width = view.width / kUnitsPerColumn + 2;
  const int height = view.height / kUnitsPerRow + 2;
  // Two rows below the frame are kept for the key help; if they do not fit, only the notice is
  // drawn, and keys are still read, so q closes.
  if (COLS < kLeft + width || LINES < kTop + height + 2) {
    mvaddstr(0, 0, "The terminal is too small for the dialog; make it larger, or press q.");
    refresh();
    return;
  }
  // The subwindow only draws the border into stdscr's cells and is freed at once.
  WINDOW* frame = derwin(stdscr, height, width, kTop, kLeft);
  box(frame, 0, 0);
  delwin(frame);
  const std::string caption = " " + Utf8(view.caption) + " ";
  // The caption is written over the top border, cut to width - 4 so it stays between the corners.
  mvaddnstr(kTop, kLeft + 2, caption.c_str(), width - 4);
  for (std::size_t i = 0; i < view.controls.size(); ++i) {
    const ControlView& control = view.controls[i];
    const bool focused = i == focus_;
    switch (control.kind) {
      case ControlKind::kLabel:
        mvaddnstr(Row(control.y), Column(control.x), Utf8(control.text).c_str(), Cells(control.width));
        break;
      case ControlKind::kSlider:
        DrawSlider(control, focused);
        break;
      case ControlKind::kList:
        DrawList(control, focused);
        break;
      case ControlKind::kOther:
        break;
    }
  }
  mvaddstr(kTop + height, kLeft, "Tab: next  Left/Right PgUp/PgDn Home/End: slider  Up/Down: list");
  mvaddstr(kTop + height + 1, kLeft, "Every change applies at once.  Esc/q: close, keeping them");
  refresh();
}

void TerminalDialog::MoveFocus(const DialogView& view, int direction) {
  const std::size_t count = view.controls.size();
  for (std::size_t step = 1; step <= count; ++step) {
    // Going backwards adds count - step, which modulo count equals subtracting step without
    // unsigned underflow: with 5 controls and focus 0, step 1 tries index 4. When no control
    // qualifies, focus_ is left as it was.
    const std::size_t offset = direction > 0 ? step : count - step;
    const std::size_t candidate = (focus_ + offset) % count;
    if (TakesFocus(view.controls[candidate])) {
      focus_ = candidate;
      return;
    }
  }
}

std::optional<DialogEvent> TerminalDialog::ActOnKey(int key, const DialogView& view) {
  // An empty view leaves focus_ at the wrapped-around value NextEvent set, and this check turns
  // every key into no event.
  if (focus_ >= view.controls.size()) return std::nullopt;
  const ControlView& control = view.controls[focus_];
  if (control.kind == ControlKind::kSlider) {
    // A page is a fifth of the range and at least 1: 0..100 gives 20, and 0..3 gives 1.
    const int32_t page = std::max(1, (control.sliderMaximum - control.sliderMinimum) / 5);
    const int32_t at = control.sliderPosition;
    switch (key) {
      case KEY_LEFT:
        return DialogEvent::MoveSlider(control.id, at - 1, platform::kScrollLineLeft);
      case KEY_RIGHT:
        return DialogEvent::MoveSlider(control.id, at + 1, platform::kScrollLineRight);
      case KEY_PPAGE:
        return DialogEvent::MoveSlider(control.id, at - page, platform::kScrollPageLeft);
      case KEY_NPAGE:
        return DialogEvent::MoveSlider(control.id, at + page, platform::kScrollPageRight);
      case KEY_HOME:
        return DialogEvent::MoveSlider(control.id, control.sliderMinimum, platform::kScrollLeftEnd);
      case KEY_END:
        return DialogEvent::MoveSlider(control.id, control.sliderMaximum, platform::kScrollRightEnd);
      default:
        return std::nullopt;
    }
  }
  if (control.kind == ControlKind::kList && (key == KEY_UP || key == KEY_DOWN)) {
    const auto last = static_cast<int32_t>(control.listEntries.size()) - 1;
    if (last < 0) return std::nullopt;
    const int32_t from = control.listSelection;
    // With no selection, either key selects the first entry; otherwise the move stops at the first
    // or last entry.
    const int32_t to = from < 0 ? 0 : std::clamp(from + (key == KEY_DOWN ? 1 : -1), 0, last);
    // At an end no event is made, so the dialog procedure only hears of real changes.
    if (to == from) return std::nullopt;
    return DialogEvent::PickListEntry(control.id, to);
  }
  return std::nullopt;
}

std::optional<DialogEvent> TerminalDialog::NextEvent(const DialogView& view) {
  if (!focusChosen_) {
    // Starting one before index 0, with wrap-around, makes index 0 the first candidate MoveFocus
    // tries.
    focus_ = view.controls.size() - 1;
    MoveFocus(view, 1);  // the first control that takes focus
    focusChosen_ = true;
  }
  for (;;) {
    // Ctrl-C ends the dialog; the caller sees the signal and saves nothing.
    if (PendingInterruption() != 0) return DialogEvent::Close();
    Draw(view);
    const int key = getch();
    // A failed getch closes as well, so losing the terminal cannot keep the loop spinning.
    if (key == ERR || key == kEscape || key == 'q' || key == 'Q') return DialogEvent::Close();
    if (key == '\t') {
      MoveFocus(view, 1);
    } else if (key == KEY_BTAB) {
      MoveFocus(view, -1);
    } else if (std::optional<DialogEvent> event = ActOnKey(key, view)) {
      return event;
    }
  }
}

}  // namespace sonquet::host
