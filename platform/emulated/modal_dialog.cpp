// The modal loop: the dialog procedure gets the initialisation message, then
// one message per user action drawn from the thread's event source, until it
// ends the dialog.
#include "dialog_window.h"
#include "sonquet/platform/resources.h"

namespace sonquet::platform {

namespace emulated {
namespace {

thread_local DialogEventSource* tEventSource = nullptr;

constexpr intptr_t kDialogFailed = -1;

void Deliver(DialogWindow& dialog, DialogProcedure procedure, const DialogEvent& event) {
  DialogControl* control = event.kind == DialogEvent::Kind::kMoveSlider ||
                                   event.kind == DialogEvent::Kind::kPickListEntry
                               ? dialog.FindControl(event.controlId)
                               : nullptr;
  const auto controlHandle = reinterpret_cast<intptr_t>(control);
  switch (event.kind) {
    case DialogEvent::Kind::kMoveSlider:
      if (control == nullptr || control->kind != ControlKind::kSlider) return;
      control->SetSliderPosition(event.value);
      procedure(dialog.Handle(), kMessageHorizontalScroll,
                ScrollWord(event.scrollCode, static_cast<uint32_t>(control->sliderPosition)),
                controlHandle);
      return;
    case DialogEvent::Kind::kPickListEntry:
      if (control == nullptr || control->kind != ControlKind::kList) return;
      control->SelectListEntry(event.value);
      procedure(dialog.Handle(), kMessageCommand, CommandWord(event.controlId, kListSelectionChanged),
                controlHandle);
      return;
    case DialogEvent::Kind::kCommand:
      procedure(dialog.Handle(), kMessageCommand, event.commandWord, 0);
      return;
    case DialogEvent::Kind::kClose:
      procedure(dialog.Handle(), kMessageCommand, kCommandCancel, 0);
      return;
  }
}

}  // namespace

DialogEventSource* SetDialogEventSource(DialogEventSource* source) {
  DialogEventSource* previous = tEventSource;
  tEventSource = source;
  return previous;
}

}  // namespace emulated

// The emulated dialog manager knows every control class it draws.
void RegisterDialogControls() {}

intptr_t RunModalDialog(ModuleHandle /*module*/, std::span<const uint8_t> dialogTemplate,
                        WindowHandle owner, DialogProcedure procedure, intptr_t initParam) {
  using emulated::DialogEvent;
  const std::optional<ParsedDialogTemplate> parsed = ParseDialogTemplate(dialogTemplate);
  if (!parsed || procedure == nullptr) return emulated::kDialogFailed;

  emulated::DialogWindow dialog(*parsed, owner);
  procedure(dialog.Handle(), kMessageInitDialog, 0, initParam);
  emulated::DialogEventSource* source = emulated::tEventSource;
  while (!dialog.ended) {
    std::optional<DialogEvent> event;
    if (source != nullptr) event = source->NextEvent(dialog.View());
    if (!event) break;
    emulated::Deliver(dialog, procedure, *event);
  }
  if (!dialog.ended) {
    // The user is done: close as the close box does. A procedure that still
    // does not end the dialog must not keep the caller waiting forever.
    emulated::Deliver(dialog, procedure, DialogEvent::Close());
    if (!dialog.ended) return emulated::kDialogFailed;
  }
  return dialog.result;
}

}  // namespace sonquet::platform
