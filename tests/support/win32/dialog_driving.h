#pragma once
// Driving modal dialogs in tests on the real dialog manager: while a source
// is installed, each dialog this thread creates is found by a CBT hook, and
// a message posted to it (seen by a message hook inside the modal loop)
// asks the source for the next action, shows it the dialog as read from its
// controls, and carries the action out as the user's input would arrive.
#include <windows.h>

#include <commctrl.h>

#include <optional>
#include <string>

#include "sonquet/platform/dialog_view.h"

namespace sonquet::test {

class DialogEventSource {
 public:
  virtual ~DialogEventSource() = default;
  // The next action on the dialog shown as `view`, or nullopt when the user
  // has nothing more to do: the dialog is then closed as by the close box.
  virtual std::optional<platform::DialogEvent> NextEvent(const platform::DialogView& view) = 0;
};

namespace win32_driving {

inline constexpr UINT kStepMessage = WM_APP + 0x51;
inline constexpr WPARAM kStepAct = 0;
inline constexpr WPARAM kStepGiveUp = 1;  // closed, yet the procedure kept it open

struct DriverState {
  DialogEventSource* source = nullptr;
  HWND dialog = nullptr;
  HHOOK creationHook = nullptr;
  HHOOK messageHook = nullptr;
};

inline DriverState& State() {
  static DriverState state;
  return state;
}

inline std::u16string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  return {reinterpret_cast<const char16_t*>(text.data()), static_cast<std::size_t>(copied)};
}

inline platform::ControlKind KindOf(HWND control) {
  wchar_t name[64] = {};
  GetClassNameW(control, name, 64);
  if (lstrcmpiW(name, TRACKBAR_CLASSW) == 0) return platform::ControlKind::kSlider;
  if (lstrcmpiW(name, L"Static") == 0) return platform::ControlKind::kLabel;
  if (lstrcmpiW(name, L"ComboBox") == 0) return platform::ControlKind::kList;
  return platform::ControlKind::kOther;
}

inline platform::ControlView ControlViewOf(HWND control) {
  platform::ControlView view;
  view.id = static_cast<uint16_t>(GetDlgCtrlID(control));
  view.kind = KindOf(control);
  view.style = static_cast<uint32_t>(GetWindowLongW(control, GWL_STYLE));
  view.text = WindowText(control);
  if (view.kind == platform::ControlKind::kSlider) {
    view.sliderMinimum = static_cast<int32_t>(SendMessageW(control, TBM_GETRANGEMIN, 0, 0));
    view.sliderMaximum = static_cast<int32_t>(SendMessageW(control, TBM_GETRANGEMAX, 0, 0));
    view.sliderPosition = static_cast<int32_t>(SendMessageW(control, TBM_GETPOS, 0, 0));
  } else if (view.kind == platform::ControlKind::kList) {
    const auto count = SendMessageW(control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::wstring entry(static_cast<std::size_t>(SendMessageW(control, CB_GETLBTEXTLEN, i, 0)) + 1,
                         L'\0');
      const auto length =
          SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
      view.listEntries.emplace_back(reinterpret_cast<const char16_t*>(entry.data()),
                                    static_cast<std::size_t>(length));
    }
    view.listSelection = static_cast<int32_t>(SendMessageW(control, CB_GETCURSEL, 0, 0));
  }
  return view;
}

inline platform::DialogView DialogViewOf(HWND dialog) {
  platform::DialogView view;
  view.caption = WindowText(dialog);
  RECT rect{};
  GetWindowRect(dialog, &rect);
  view.rect = {rect.left, rect.top, rect.right, rect.bottom};
  // Children in creation order, which is the template's.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    view.controls.push_back(ControlViewOf(child));
  }
  return view;
}

inline void Carry(HWND dialog, const platform::DialogEvent& event) {
  using Kind = platform::DialogEvent::Kind;
  HWND control = event.controlId != 0 ? GetDlgItem(dialog, event.controlId) : nullptr;
  switch (event.kind) {
    case Kind::kMoveSlider: {
      if (control == nullptr) return;
      SendMessageW(control, TBM_SETPOS, TRUE, event.value);
      const auto position = static_cast<WORD>(SendMessageW(control, TBM_GETPOS, 0, 0));
      SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(event.scrollCode, position),
                   reinterpret_cast<LPARAM>(control));
      return;
    }
    case Kind::kPickListEntry:
      if (control == nullptr) return;
      SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(event.value), 0);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(event.controlId, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(control));
      return;
    case Kind::kCommand:
      SendMessageW(dialog, WM_COMMAND, event.commandWord, 0);
      return;
    case Kind::kClose:
      SendMessageW(dialog, WM_CLOSE, 0, 0);
      return;
  }
}

inline void Step(HWND dialog, WPARAM kind) {
  if (kind == kStepGiveUp) {
    EndDialog(dialog, -1);
    return;
  }
  std::optional<platform::DialogEvent> event = State().source->NextEvent(DialogViewOf(dialog));
  const bool closing = !event;
  Carry(dialog, event.value_or(platform::DialogEvent::Close()));
  // Once the dialog has ended, the modal loop returns before this arrives
  // and the message goes with the window.
  PostMessageW(dialog, kStepMessage, closing ? kStepGiveUp : kStepAct, 0);
}

inline LRESULT CALLBACK OnMessage(int code, WPARAM removal, LPARAM message) {
  auto* msg = reinterpret_cast<MSG*>(message);
  if (code == HC_ACTION && removal == PM_REMOVE && msg->message == kStepMessage &&
      msg->hwnd == State().dialog) {
    msg->message = WM_NULL;
    Step(State().dialog, msg->wParam);
  }
  return CallNextHookEx(nullptr, code, removal, message);
}

inline LRESULT CALLBACK OnCreation(int code, WPARAM window, LPARAM details) {
  if (code == HCBT_CREATEWND) {
    const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(details)->lpcs;
    // The dialog is the first window made, and no child of another.
    if (State().dialog == nullptr && (create->style & WS_CHILD) == 0) {
      State().dialog = reinterpret_cast<HWND>(window);
      PostMessageW(State().dialog, kStepMessage, kStepAct, 0);
    }
  }
  return CallNextHookEx(nullptr, code, window, details);
}

}  // namespace win32_driving

class ScopedDialogEventSource {
 public:
  explicit ScopedDialogEventSource(DialogEventSource& source) {
    auto& state = win32_driving::State();
    state.source = &source;
    state.dialog = nullptr;
    state.creationHook =
        SetWindowsHookExW(WH_CBT, win32_driving::OnCreation, nullptr, GetCurrentThreadId());
    state.messageHook =
        SetWindowsHookExW(WH_GETMESSAGE, win32_driving::OnMessage, nullptr, GetCurrentThreadId());
  }
  ~ScopedDialogEventSource() {
    auto& state = win32_driving::State();
    UnhookWindowsHookEx(state.creationHook);
    UnhookWindowsHookEx(state.messageHook);
    state = {};
  }
  ScopedDialogEventSource(const ScopedDialogEventSource&) = delete;
  ScopedDialogEventSource& operator=(const ScopedDialogEventSource&) = delete;
};

}  // namespace sonquet::test
