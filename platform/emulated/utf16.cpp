/*
 * Converts UTF-16 to UTF-8. A well-formed surrogate pair becomes one supplementary code point, an
 * unpaired surrogate becomes U+FFFD, and every other unit is encoded as it stands.
 */
#include "sonquet/platform/emulated/utf16.h"

#include <cstdint>

namespace sonquet::platform::emulated {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Picks the 1- to 4-byte form by range. For example, U+00E9 gives 0xC3 0xA9 (0xC0|0x03,
// 0x80|0x29).
void AppendUtf8(char32_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // One byte per unit is only a lower bound; longer forms grow the string.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      const char32_t high = unit - 0xD800u;
      const char32_t low = text[i + 1] - 0xDC00u;
      // For example, D83D DE00 gives high 0x3D and low 0x200, so 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      AppendUtf8(0x10000 + (high << 10) + low, out);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(kReplacementCharacter, out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

std::u16string_view NulTerminatedView(const char16_t* text) {
  // Null gives an empty view. Otherwise the length is counted up to the first zero unit.
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace sonquet::platform::emulated
