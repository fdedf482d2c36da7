// The About boxes, seen through the emulated message box's record.
#include <gtest/gtest.h>

#include <string>

#include "sonquet/platform/emulated/message_box_testing.h"
#include "sonquet/plugin/entry_point.h"

namespace sonquet::plugin {
namespace {

// For each module index, showAbout must return 1 and leave a record with the owner window it was
// given, the "About" caption, that module's text and the style 0x00010000.
TEST(About, BoxesShowTheirTextAndPassTheResultOn) {
  namespace emulated = platform::emulated;
  struct Case {
    int32_t index;
    std::u16string text;
  };
  const Case cases[] = {{0, u"Mirelund Bass Boost DSP Plugin. (60Hz/15dB defaults)"},
                        {1, u"Mirelund Variable Filters DSP Plugin"}};
  // The owner value is never dereferenced here; it only has to come back unchanged in the record.
  auto* owner = reinterpret_cast<platform::WindowHandle>(0x1234);
  for (const Case& c : cases) {
    // Clearing the record first keeps a box from the previous case from satisfying has_value.
    emulated::ResetLastMessageBox();
    // Whatever the call writes to stderr is captured and thrown away, keeping the test output
    // clean.
    testing::internal::CaptureStderr();
    EXPECT_EQ(OrvennaGetDSPModule(0, c.index)->showAbout(owner), 1);
    testing::internal::GetCapturedStderr();
    const auto shown = emulated::LastMessageBox();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->owner, owner);
    EXPECT_EQ(shown->caption, u"About");
    EXPECT_EQ(shown->text, c.text);
    EXPECT_EQ(shown->style, 0x00010000u);
  }
}

}  // namespace
}  // namespace sonquet::plugin
