/*
 * Checks FormatWide, a bounded formatter for char16_t text, called with a format plus a text and a
 * number, or with the format alone. Each case compares the terminated buffer with the expected
 * string and the returned length with that string's character count. The second test fills the
 * buffer with '#' beforehand, so any character written past the given capacity would show.
 */
#include "sonquet/platform/wide_format.h"

#include <gtest/gtest.h>

#include <string>

namespace sonquet::platform {
namespace {

TEST(FormatWide, ConversionsAsTheDialogsUseThem) {
  struct Case {
    const char16_t* format;
    const char16_t* text;
    int32_t number;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"%s: %dHz", u"Frequency", 59, u"Frequency: 59Hz"},
      {u"%s: %dHz", u"Freq", 21932, u"Freq: 21932Hz"},
      {u"%s: %dHz", u"Frequency", INT32_MIN, u"Frequency: -2147483648Hz"},
      {u"%s: %dHz", nullptr, 0, u": 0Hz"},
      {u"100%% %s%d", u"x", -5, u"100% x-5"},
      {u"%d%s", u"a", 0, u""},  // types do not match: nothing is written for them
  };
  for (const Case& c : cases) {
    char16_t buffer[64];
    // The returned length excludes the terminator, since it is compared with expected.size().
    const std::size_t length = FormatWide(buffer, 64, c.format, c.text, c.number);
    EXPECT_EQ(std::u16string(buffer), c.expected);
    EXPECT_EQ(length, c.expected.size());
  }
}

TEST(FormatWide, NeverWritesPastTheBuffer) {
  char16_t buffer[8];
  for (char16_t& c : buffer) c = u'#';
  // With capacity 5 the output stops after 4 characters plus a terminator. The result is the 4
  // written, not the 19 that "Frequency: 123456Hz" would need.
  EXPECT_EQ(FormatWide(buffer, 5, u"%s: %dHz", u"Frequency", 123456), 4u);
  EXPECT_EQ(std::u16string(buffer), u"Freq");
  // Index 4 holds the terminator; index 5 lies past the capacity and must keep its '#'.
  EXPECT_EQ(buffer[5], u'#');

  buffer[0] = u'#';
  // Zero capacity writes nothing at all, not even a terminator.
  EXPECT_EQ(FormatWide(buffer, 0, u"abc"), 0u);
  EXPECT_EQ(buffer[0], u'#');

  EXPECT_EQ(FormatWide(buffer, 1, u"abc"), 0u);
  // Capacity 1 has room only for the terminator.
  EXPECT_EQ(buffer[0], u'\0');

  // A conversion without its argument, or a lone % at the end.
  EXPECT_EQ(FormatWide(buffer, 8, u"a%s%d%"), 1u);
  EXPECT_EQ(std::u16string(buffer), u"a");
}

}  // namespace
}  // namespace sonquet::platform
