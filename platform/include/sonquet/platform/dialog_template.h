#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Classic (not extended) binary dialog templates: a header, then one item
// per control, each item aligned to 4 bytes from the template's start. All
// numbers little-endian; strings UTF-16 with a terminating NUL. Positions and
// sizes are in dialog units.

namespace sonquet::platform {

// Style bits of windows and controls.
inline constexpr uint32_t kStylePopup = 0x80000000;
inline constexpr uint32_t kStyleChild = 0x40000000;
inline constexpr uint32_t kStyleVisible = 0x10000000;
inline constexpr uint32_t kStyleCaption = 0x00C00000;
inline constexpr uint32_t kStyleVerticalScroll = 0x00200000;
inline constexpr uint32_t kStyleSystemMenu = 0x00080000;
inline constexpr uint32_t kStyleGroup = 0x00020000;
inline constexpr uint32_t kStyleTabStop = 0x00010000;
// Of a dialog.
inline constexpr uint32_t kDialogStyleModalFrame = 0x00000080;
inline constexpr uint32_t kDialogStyleSetFont = 0x00000040;
// Of a slider, a label and a drop-down list.
inline constexpr uint32_t kSliderStyleHorizontal = 0x0000;
inline constexpr uint32_t kSliderStyleNoTicks = 0x0010;
inline constexpr uint32_t kSliderStyleTicksOnTop = 0x0004;
inline constexpr uint32_t kLabelStyleLeftAligned = 0x0000;
inline constexpr uint32_t kListStyleDropDownList = 0x0003;

inline constexpr uint16_t kClassAtomMarker = 0xFFFF;  // a predefined class follows
inline constexpr uint16_t kClassAtomStatic = 0x0082;
inline constexpr uint16_t kClassAtomComboBox = 0x0085;
// The slider's class goes by name; names compare ignoring ASCII case.
inline constexpr std::u16string_view kSliderClass = u"msctls_trackbar32";

struct DialogControlLayout {
  uint32_t style;
  uint32_t extendedStyle;
  int16_t x, y, width, height;
  uint16_t id;
  uint16_t classAtom;               // predefined class, or 0 when named
  std::u16string_view className;    // when classAtom is 0
  std::u16string_view text;
};

struct DialogLayout {
  uint32_t style;
  uint32_t extendedStyle;
  int16_t x, y, width, height;
  std::u16string_view caption;
  uint16_t fontPointSize;        // with kDialogStyleSetFont
  std::u16string_view fontName;  // with kDialogStyleSetFont
  std::span<const DialogControlLayout> controls;
};

namespace detail {

constexpr std::size_t AlignTo4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }
constexpr std::size_t StringBytes(std::u16string_view s) { return 2 * (s.size() + 1); }

constexpr std::size_t HeaderSize(const DialogLayout& d) {
  std::size_t n = 4 + 4 + 2 + 4 * 2 + 2 + 2 + StringBytes(d.caption);
  if (d.style & kDialogStyleSetFont) n += 2 + StringBytes(d.fontName);
  return n;
}

constexpr std::size_t ItemSize(const DialogControlLayout& c) {
  const std::size_t classBytes = c.classAtom != 0 ? 4 : StringBytes(c.className);
  return 4 + 4 + 4 * 2 + 2 + classBytes + StringBytes(c.text) + 2;
}

struct ByteWriter {
  uint8_t* out;
  std::size_t at = 0;
  constexpr void Word(uint16_t v) {
    out[at++] = static_cast<uint8_t>(v);
    out[at++] = static_cast<uint8_t>(v >> 8);
  }
  constexpr void Dword(uint32_t v) {
    Word(static_cast<uint16_t>(v));
    Word(static_cast<uint16_t>(v >> 16));
  }
  constexpr void Short(int16_t v) { Word(static_cast<uint16_t>(v)); }
  constexpr void String(std::u16string_view s) {
    for (char16_t c : s) Word(static_cast<uint16_t>(c));
    Word(0);
  }
  constexpr void PadTo4() {
    while (at % 4 != 0) out[at++] = 0;
  }
};

}  // namespace detail

// Bytes in the template of `d`, up to the end of its last control.
constexpr std::size_t DialogTemplateSize(const DialogLayout& d) {
  std::size_t n = detail::HeaderSize(d);
  for (const DialogControlLayout& c : d.controls) n = detail::AlignTo4(n) + detail::ItemSize(c);
  return n;
}

// The template of `d`; N must be DialogTemplateSize(d).
template <std::size_t N>
constexpr std::array<uint8_t, N> SerializeDialogTemplate(const DialogLayout& d) {
  std::array<uint8_t, N> bytes{};
  detail::ByteWriter w{bytes.data()};
  w.Dword(d.style);
  w.Dword(d.extendedStyle);
  w.Word(static_cast<uint16_t>(d.controls.size()));
  w.Short(d.x);
  w.Short(d.y);
  w.Short(d.width);
  w.Short(d.height);
  w.Word(0);  // no menu
  w.Word(0);  // the default dialog class
  w.String(d.caption);
  if (d.style & kDialogStyleSetFont) {
    w.Word(d.fontPointSize);
    w.String(d.fontName);
  }
  for (const DialogControlLayout& c : d.controls) {
    w.PadTo4();
    w.Dword(c.style);
    w.Dword(c.extendedStyle);
    w.Short(c.x);
    w.Short(c.y);
    w.Short(c.width);
    w.Short(c.height);
    w.Word(c.id);
    if (c.classAtom != 0) {
      w.Word(kClassAtomMarker);
      w.Word(c.classAtom);
    } else {
      w.String(c.className);
    }
    w.String(c.text);
    w.Word(0);  // no creation data
  }
  return bytes;
}

// A template read back into owned fields.
struct ParsedDialogControl {
  uint32_t style = 0;
  uint32_t extendedStyle = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
  uint16_t id = 0;
  uint16_t classAtom = 0;
  std::u16string className;
  std::u16string text;
  uint16_t creationDataSize = 0;
};

struct ParsedDialogTemplate {
  uint32_t style = 0;
  uint32_t extendedStyle = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
  uint16_t menu = 0;
  uint16_t windowClass = 0;
  std::u16string caption;
  uint16_t fontPointSize = 0;
  std::u16string fontName;
  std::vector<ParsedDialogControl> controls;
};

// Reads a classic template; nullopt when it is truncated, extended, or uses
// a menu, window class or control title that is not a plain string.
std::optional<ParsedDialogTemplate> ParseDialogTemplate(std::span<const uint8_t> bytes);

}  // namespace sonquet::platform
