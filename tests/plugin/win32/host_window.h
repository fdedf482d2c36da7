#pragma once
// The player's main window, hidden: the owner a host hands the plug-in's
// dialogs and About box.
#include <windows.h>

namespace sonquet::hosttest {

class HostWindow {
 public:
  HostWindow()
      : window_(CreateWindowExW(0, L"Static", L"sonquet host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 400, 300, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr)) {}
  ~HostWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND handle() const { return window_; }

 private:
  HWND window_;
};

}  // namespace sonquet::hosttest
