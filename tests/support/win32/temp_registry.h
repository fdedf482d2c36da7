#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

namespace sonquet::test {

// Gives the process an empty current-user root of its own for the lifetime
// of the fixture: a fresh key below the real root stands in for it, so tests
// running side by side in one Wine prefix never see each other's values.
class TempRegistry {
 public:
  TempRegistry() {
    static std::atomic<int> counter{0};
    path_ = L"Software\\sonquet-tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &root_, nullptr) != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot create the stand-in root";
      return;
    }
    if (RegOverridePredefKey(HKEY_CURRENT_USER, root_) != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot redirect the current-user root";
    }
  }
  ~TempRegistry() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (root_ != nullptr) RegCloseKey(root_);
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

 private:
  std::wstring path_;
  HKEY root_ = nullptr;
};

}  // namespace sonquet::test
