#pragma once
#include <cstddef>
#include <cstdint>
#include <variant>

// printf-like formatting of UTF-16 text with the two conversions the dialogs
// use: "%s" (a NUL-terminated UTF-16 string) and "%d" (a signed 32-bit
// decimal); "%%" is a percent sign. Bounded: the result is always
// NUL-terminated within `capacity` characters and cut short if need be.
// Arguments are typed, so a mismatch cannot read past them.

namespace sonquet::platform {

using FormatArgument = std::variant<const char16_t*, int32_t>;

// Returns the number of characters written, not counting the NUL. A
// conversion without a matching argument, or of the wrong type, writes
// nothing.
std::size_t FormatWide(char16_t* buffer, std::size_t capacity, const char16_t* format,
                       const FormatArgument* arguments, std::size_t argumentCount);

template <class... Args>
std::size_t FormatWide(char16_t* buffer, std::size_t capacity, const char16_t* format,
                       Args... arguments) {
  const FormatArgument list[] = {FormatArgument(arguments)..., FormatArgument(int32_t{0})};
  return FormatWide(buffer, capacity, format, list, sizeof...(Args));
}

}  // namespace sonquet::platform
