// Loads libsonquet.so as a host does and drives it only through its export.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sonquet/platform/registry.h"
#include "sonquet/plugin/dsp_module.h"
#include "sonquet/settings/settings_store.h"
#include "temp_registry.h"

namespace sonquet::plugin {
namespace {

using GetModule = DSPModule* (*)(int32_t, int32_t);

TEST(HostLoad, ExportsOnlyTheEntryPoint) {
  const std::string command = std::string("nm -D --defined-only ") + SONQUET_LIBRARY_PATH;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    const auto end = text.find_last_not_of("\r\n");
    text = text.substr(0, end + 1);
    symbols.push_back(text.substr(text.find_last_of(' ') + 1));
  }
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(symbols, std::vector<std::string>{"OrvennaGetDSPModule"});
}

TEST(HostLoad, RunsBothEffectsThroughTheDescriptors) {
  test::TempRegistry registry;
  void* library = dlopen(SONQUET_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto getModule = reinterpret_cast<GetModule>(dlsym(library, "OrvennaGetDSPModule"));
  ASSERT_NE(getModule, nullptr);
  DSPModule* boost = getModule(0, 0);
  DSPModule* filters = getModule(0, 1);
  ASSERT_NE(boost, nullptr);
  ASSERT_NE(filters, nullptr);
  boost->moduleInstance = reinterpret_cast<platform::ModuleHandle>(library);
  filters->moduleInstance = reinterpret_cast<platform::ModuleHandle>(library);

  // Defaults from an empty store: 60 Hz, 15 dB.
  ASSERT_EQ(boost->init(), 1);
  std::vector<int16_t> ramp(3, 10000);
  EXPECT_EQ(boost->process(ramp.data(), 3, 1, 16, 44100), 3);
  EXPECT_EQ(ramp, (std::vector<int16_t>{10053, 10162, 10271}));

  // Variable Filters without its init: GlobalPreamp, and the host's q.
  *static_cast<double*>(filters->privateData) = 2.5;
  std::vector<int16_t> level = {1000};
  EXPECT_EQ(filters->process(level.data(), 1, 1, 16, 44100), 1);
  EXPECT_EQ(level[0], 5623);  // 1000 x 10^(15/20), floored

  // Back to Bass Boost: redesigned, histories restarted.
  ramp.assign(1, 10000);
  boost->process(ramp.data(), 1, 1, 16, 44100);
  EXPECT_EQ(ramp[0], 10053);

  // quit saves the loaded pair, the changed q, and keeps the untouched type.
  settings::WriteSetting(u"type", 6);
  EXPECT_EQ(filters->quit(), 0);
  EXPECT_EQ(settings::ReadSetting(u"frequency", 0), 60);
  EXPECT_EQ(settings::ReadSetting(u"gain", 0), 15);
  EXPECT_EQ(settings::ReadSetting(u"q", 0), 250);
  EXPECT_EQ(settings::ReadSetting(u"type", 0), 6);
  dlclose(library);
}

}  // namespace
}  // namespace sonquet::plugin
