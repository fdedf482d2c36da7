// The template bytes, decoded field by field, against the dialogs' layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sonquet/platform/dialog_template.h"
#include "sonquet/ui/dialog_layouts.h"

namespace sonquet::ui {
namespace {

// One control as the template must encode it; extended style and creation-data size are left out
// because every control is checked against 0 for both.
struct ExpectedControl {
  uint16_t id;
  uint16_t classAtom;           // 0: the slider class by name
  uint32_t style;
  int16_t x, y, width, height;
  std::u16string text;
};

// Whole style words per control kind, compared exactly both in the raw bytes and in the parsed
// controls.
constexpr uint32_t kSlider = 0x50010014;
constexpr uint32_t kLabel = 0x50020000;
constexpr uint32_t kList = 0x50210003;

// Pins the ten leading bytes directly, so byte order and the item count are checked without
// relying on the parser, then compares every header and control field of the parsed template in
// template order.
void ExpectTemplate(std::span<const uint8_t> bytes, const std::u16string& caption,
                    const std::vector<ExpectedControl>& expected) {
  // The first bytes as they lie: style 0x80C800C0, extended style 0, count.
  ASSERT_GE(bytes.size(), 10u);
  // Bytes 8 and 9 hold the item count little-endian, so the expected size fills the low byte and
  // the high byte is 0.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10),
            (std::vector<uint8_t>{0xC0, 0x00, 0xC8, 0x80, 0, 0, 0, 0,
                                  static_cast<uint8_t>(expected.size()), 0}));

  const auto parsed = platform::ParseDialogTemplate(bytes);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->style, 0x80C800C0u);
  EXPECT_EQ(parsed->extendedStyle, 0u);
  EXPECT_EQ(parsed->x, 0);
  EXPECT_EQ(parsed->y, 0);
  EXPECT_EQ(parsed->width, 120);
  EXPECT_EQ(parsed->height, 50);
  EXPECT_EQ(parsed->menu, 0);
  EXPECT_EQ(parsed->windowClass, 0);
  EXPECT_EQ(parsed->caption, caption);
  EXPECT_EQ(parsed->fontPointSize, 8);
  EXPECT_EQ(parsed->fontName, u"System");
  ASSERT_EQ(parsed->controls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "control " << i + 1);
    const platform::ParsedDialogControl& got = parsed->controls[i];
    const ExpectedControl& want = expected[i];
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.extendedStyle, 0u);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.classAtom, want.classAtom);
    // Sliders carry their class as a name with atom 0; labels and lists carry an atom and an empty
    // name.
    EXPECT_EQ(got.className, want.classAtom == 0 ? u"msctls_trackbar32" : u"");
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.creationDataSize, 0);
  }
}

TEST(DialogTemplates, AdjustBoost) {
  // Each slider comes before its label, so this list order is also the template's item order.
  ExpectTemplate(kBoostDialogTemplate, u"Adjust Boost",
                 {
                     {1000, 0, kSlider, 7, 15, 106, 10, u"Slider1"},
                     {1002, 0x0082, kLabel, 7, 7, 106, 8, u""},
                     {1001, 0, kSlider, 7, 33, 106, 10, u"Slider1"},
                     {1003, 0x0082, kLabel, 7, 25, 106, 8, u""},
                 });
}

TEST(DialogTemplates, AdjustFilter) {
  ExpectTemplate(kFilterDialogTemplate, u"Adjust Filter",
                 {
                     {1000, 0, kSlider, 7, 33, 50, 10, u"Slider1"},
                     {1002, 0x0082, kLabel, 7, 23, 50, 8, u""},
                     {1001, 0, kSlider, 63, 33, 50, 10, u"Slider1"},
                     {1003, 0x0082, kLabel, 63, 23, 50, 8, u""},
                     {1004, 0x0085, kList, 7, 7, 106, 67, u""},
                 });
}

TEST(DialogTemplates, ItemsStartOnFourByteBoundaries) {
  // Header of "Adjust Boost": 22 fixed bytes, the caption (13 characters
  // with its NUL), the point size and "System" (7): 64 bytes. A slider item
  // is 18 + 36 + 16 + 2 = 72 bytes, a label 18 + 4 + 2 + 2 = 26, and the
  // slider after a label starts on the next multiple of 4.
  const std::span<const uint8_t> bytes = kBoostDialogTemplate;
  // Reads the little-endian 32-bit word starting at a byte offset.
  auto dword = [&](std::size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  // Each offset is where an item's style word starts: 64 after the header, 64 + 72 = 136, 136 + 26
  // = 162 rounded up to 164, 164 + 72 = 236, and 236 + 26 = 262 ends the template with no padding
  // after it.
  EXPECT_EQ(dword(64), kSlider);
  EXPECT_EQ(dword(136), kLabel);
  EXPECT_EQ(dword(164), kSlider);
  EXPECT_EQ(dword(236), kLabel);
  EXPECT_EQ(bytes.size(), 262u);
}

}  // namespace
}  // namespace sonquet::ui
