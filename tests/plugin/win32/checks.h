#pragma once
// Plain checks for the host test: each failure prints one line naming the
// phase, what was checked and both values; the run ends with the counts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonquet::hosttest {

std::string Describe(int64_t value);
std::string Describe(uint64_t value);  // hexadecimal: checksums and addresses
std::string Describe(std::u16string_view text);
std::string Describe(const std::vector<int16_t>& samples);
std::string Describe(const std::vector<uint8_t>& bytes);
inline std::string Describe(int32_t value) { return Describe(int64_t{value}); }
inline std::string Describe(uint32_t value) { return Describe(int64_t{value}); }
// Windows' LONG and DWORD.
inline std::string Describe(long value) { return Describe(int64_t{value}); }
inline std::string Describe(unsigned long value) { return Describe(int64_t{value}); }
inline std::string Describe(bool value) { return value ? "true" : "false"; }
std::string Describe(double value);
inline std::string Describe(std::wstring_view text) {
  return Describe(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
inline std::string Describe(const char16_t* text) { return Describe(std::u16string_view(text)); }
inline std::string Describe(const wchar_t* text) { return Describe(std::wstring_view(text)); }
inline std::string Describe(const std::string& text) { return "\"" + text + "\""; }
inline std::string Describe(std::nullptr_t) { return "null"; }
// Any other pointer, data or function: its address.
template <class T>
std::string Describe(T* pointer) {
  return Describe(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)));
}
template <class T>
std::string Describe(const std::optional<T>& value) {
  return value ? Describe(*value) : "nothing";
}

class Checks {
 public:
  explicit Checks(std::string_view phase) : phase_(phase) {}

  // Counts the check; prints a failure line when `ok` is false.
  bool That(bool ok, std::string_view what);

  template <class Actual, class Expected>
  bool Equal(const Actual& actual, const Expected& expected, std::string_view what) {
    const bool ok = actual == expected;
    if (ok) return That(true, what);
    return Fail(std::string(what) + ": got " + Describe(actual) + ", expected " +
                Describe(expected));
  }

  int failed() const { return failed_; }
  // "N passed, N failed", the run's last line.
  void PrintSummary() const;

 private:
  bool Fail(std::string_view message);

  std::string phase_;
  int passed_ = 0;
  int failed_ = 0;
};

template <std::size_t N>
std::vector<int16_t> Samples(const std::array<int16_t, N>& samples) {
  return {samples.begin(), samples.end()};
}

}  // namespace sonquet::hosttest
