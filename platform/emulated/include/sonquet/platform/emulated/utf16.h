#pragma once
#include <string>
#include <string_view>

namespace sonquet::platform::emulated {

// Unpaired surrogates become U+FFFD, so the result is always valid UTF-8.
std::string Utf16ToUtf8(std::u16string_view text);

// Null reads as the empty string, as the platform's APIs treat it.
std::u16string_view NulTerminatedView(const char16_t* text);

}  // namespace sonquet::platform::emulated
