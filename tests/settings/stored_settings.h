#pragma once
// The four stored settings read and written together, and a fixture with an
// empty store of its own.
#include <gtest/gtest.h>

#include "sonquet/settings/persistent_settings.h"
#include "sonquet/settings/settings_store.h"
#include "temp_registry.h"

namespace sonquet::settings {

struct Stored {
  int32_t frequency, gain, q, type;
  bool operator==(const Stored&) const = default;
};

inline Stored ReadAll() {
  return {ReadSetting(u"frequency", -1), ReadSetting(u"gain", -1), ReadSetting(u"q", -1),
          ReadSetting(u"type", -1)};
}

inline void WriteAll(const Stored& s) {
  ASSERT_EQ(WriteSetting(u"frequency", s.frequency), 0);
  ASSERT_EQ(WriteSetting(u"gain", s.gain), 0);
  ASSERT_EQ(WriteSetting(u"q", s.q), 0);
  ASSERT_EQ(WriteSetting(u"type", s.type), 0);
}

class PersistentSettingsTest : public testing::Test {
 protected:
  test::TempRegistry registry_;
  SharedParams params_;
  PersistentSettings settings_;
};

}  // namespace sonquet::settings
