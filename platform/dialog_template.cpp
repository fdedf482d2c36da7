/*
 * Parses a byte span as a non-extended dialog template: a header, the caption, an optional font,
 * then one item per control, each aligned to four bytes. ByteReader is a little-endian cursor
 * whose reads fail rather than run past the end. The parsers give up at the first failure, or at
 * any feature they do not handle: menus, window classes, extended templates, ordinal titles or
 * creation data.
 */
#include "sonquet/platform/dialog_template.h"

namespace sonquet::platform {

namespace {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Word(uint16_t& v) {
    if (at_ + 2 > bytes_.size()) return false;
    v = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool Dword(uint32_t& v) {
    uint16_t low = 0, high = 0;
    if (!Word(low) || !Word(high)) return false;
    v = uint32_t{low} | uint32_t{high} << 16;
    return true;
  }
  bool Short(int16_t& v) {
    uint16_t w = 0;
    if (!Word(w)) return false;
    v = static_cast<int16_t>(w);
    return true;
  }
  // Reads UTF-16 units up to the terminating 0. If the bytes run out first, it returns false and
  // leaves the units read so far in s.
  bool String(std::u16string& s) {
    s.clear();
    for (uint16_t c = 0; Word(c);) {
      if (c == 0) return true;
      s.push_back(static_cast<char16_t>(c));
    }
    return false;
  }
  std::optional<uint16_t> PeekWord() const {
    if (at_ + 2 > bytes_.size()) return std::nullopt;
    return static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
  }
  // Rounds the offset up, counted from the span's first byte (13 becomes 16). The cursor moves
  // even when that takes it past the end.
  bool AlignTo4() {
    at_ = (at_ + 3) & ~std::size_t{3};
    return at_ <= bytes_.size();
  }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

constexpr uint32_t kExtendedTemplateSignature = 0xFFFF0001;

bool ReadControl(ByteReader& r, ParsedDialogControl& c) {
  if (!r.AlignTo4() || !r.Dword(c.style) || !r.Dword(c.extendedStyle) || !r.Short(c.x) ||
      !r.Short(c.y) || !r.Short(c.width) || !r.Short(c.height) || !r.Word(c.id)) {
    return false;
  }
  uint16_t first = 0;
  if (!r.Word(first)) return false;
  // 0 means no class, the marker means an atom follows, and any other unit is the first character
  // of a class name.
  if (first == kClassAtomMarker) {
    if (!r.Word(c.classAtom)) return false;
  } else if (first != 0) {
    std::u16string rest;
    if (!r.String(rest)) return false;
    c.className = std::u16string(1, static_cast<char16_t>(first)) + rest;
  }
  if (r.PeekWord() == kClassAtomMarker) return false;  // a title by resource ordinal
  if (!r.String(c.text) || !r.Word(c.creationDataSize)) return false;
  return c.creationDataSize == 0;
}

}  // namespace

std::optional<ParsedDialogTemplate> ParseDialogTemplate(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  ParsedDialogTemplate t;
  uint16_t count = 0;
  // A first dword equal to the signature marks the extended format, which is rejected. Menu and
  // class are read as single words, so only 0 is accepted for them.
  if (!r.Dword(t.style) || t.style == kExtendedTemplateSignature || !r.Dword(t.extendedStyle) ||
      !r.Word(count) || !r.Short(t.x) || !r.Short(t.y) || !r.Short(t.width) ||
      !r.Short(t.height) || !r.Word(t.menu) || !r.Word(t.windowClass) || !r.String(t.caption)) {
    return std::nullopt;
  }
  if (t.menu != 0 || t.windowClass != 0) return std::nullopt;
  if ((t.style & kDialogStyleSetFont) && (!r.Word(t.fontPointSize) || !r.String(t.fontName))) {
    return std::nullopt;
  }
  t.controls.resize(count);
  for (ParsedDialogControl& c : t.controls) {
    if (!ReadControl(r, c)) return std::nullopt;
  }
  return t;
}

}  // namespace sonquet::platform
