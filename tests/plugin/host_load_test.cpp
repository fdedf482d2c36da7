// Loads libsonquet.so as a host does and drives it only through its export.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exported_symbols.h"
#include "reference_vectors.h"
#include "scripted_dialog.h"
#include "sonquet/platform/registry.h"
#include "sonquet/platform/resources.h"
#include "sonquet/ui/dialog_layouts.h"
#include "sonquet/plugin/dsp_module.h"
#include "sonquet/settings/settings_store.h"
#include "temp_registry.h"

namespace sonquet::plugin {
namespace {

namespace vectors = test::reference;

using GetModule = DSPModule* (*)(int32_t, int32_t);

// Copies the first N samples of a reference table into a vector, so EXPECT_EQ can compare and
// print whole buffers.
template <std::size_t N>
std::vector<int16_t> Vector(const int16_t* samples) {
  return {samples, samples + N};
}

TEST(HostLoad, ExportsOnlyTheEntryPoint) {
  // The library's export list must be readable and hold exactly the one entry point.
  const auto symbols = test::ExportedSymbols(SONQUET_LIBRARY_PATH);
  ASSERT_TRUE(symbols.has_value());
  EXPECT_EQ(*symbols, std::vector<std::string>{"OrvennaGetDSPModule"});
}

TEST(HostLoad, RunsBothEffectsThroughTheDescriptors) {
  test::TempRegistry registry;
  void* library = dlopen(SONQUET_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // GetModule matches the entry point's signature, two int32_t arguments returning a DSPModule
  // pointer. The library is reached only through that symbol, looked up by name as a host would.
  auto getModule = reinterpret_cast<GetModule>(dlsym(library, "OrvennaGetDSPModule"));
  ASSERT_NE(getModule, nullptr);
  DSPModule* boost = getModule(0, 0);
  DSPModule* filters = getModule(0, 1);
  ASSERT_NE(boost, nullptr);
  ASSERT_NE(filters, nullptr);
  // The host fills moduleInstance with the dlopen handle. That is the ModuleHandle resource
  // lookups are given later.
  boost->moduleInstance = reinterpret_cast<platform::ModuleHandle>(library);
  filters->moduleInstance = reinterpret_cast<platform::ModuleHandle>(library);

  // Defaults from an empty store: 60 Hz, 15 dB.
  const vectors::ConstantInputRamp& ramp = vectors::kDefaultShelfRamps[0];
  // kDefaultShelfRamps[0] holds the first outputs for a constant input at the default design.
  // Three mono 16-bit samples are compared whole.
  ASSERT_EQ(boost->init(), 1);
  std::vector<int16_t> samples(3, ramp.input);
  EXPECT_EQ(boost->process(samples.data(), 3, 1, 16, vectors::kSampleRate), 3);
  EXPECT_EQ(samples, Vector<3>(ramp.firstOutputs.data()));

  // Variable Filters without its init: GlobalPreamp, and the host's q.
  *static_cast<double*>(filters->privateData) = 2.5;
  // The q of 2.5 reaches filters only through privateData. The single sample must match the
  // reference preamp level.
  std::vector<int16_t> level = {vectors::kPreampDefaultLevel.input};
  EXPECT_EQ(filters->process(level.data(), 1, 1, 16, vectors::kSampleRate), 1);
  EXPECT_EQ(level[0], vectors::kPreampDefaultLevel.output);

  // Back to Bass Boost: redesigned, histories restarted.
  samples.assign(1, ramp.input);
  // This first output can equal ramp.firstOutputs[0] only if the three earlier boost samples left
  // nothing in its filter.
  boost->process(samples.data(), 1, 1, 16, vectors::kSampleRate);
  EXPECT_EQ(samples[0], ramp.firstOutputs[0]);

  // quit saves the loaded pair, the changed q, and keeps the untouched type.
  settings::WriteSetting(u"type", 6);
  // The type of 6 written to the store behind the library is still 6 after quit. Frequency and
  // gain are boost's loaded 60 and 15, and q 2.5 is saved as 250.
  EXPECT_EQ(filters->quit(), 0);
  EXPECT_EQ(settings::ReadSetting(u"frequency", 0), 60);
  EXPECT_EQ(settings::ReadSetting(u"gain", 0), 15);
  EXPECT_EQ(settings::ReadSetting(u"q", 0), 250);
  EXPECT_EQ(settings::ReadSetting(u"type", 0), 6);
  dlclose(library);
}

TEST(HostLoad, RunsTheDialogFromTheLibrarysResources) {
  using platform::emulated::DialogEvent;
  test::TempRegistry registry;
  void* library = dlopen(SONQUET_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto getModule = reinterpret_cast<GetModule>(dlsym(library, "OrvennaGetDSPModule"));
  DSPModule* filters = getModule(0, 1);
  filters->moduleInstance = reinterpret_cast<platform::ModuleHandle>(library);
  ASSERT_EQ(filters->init(), 1);

  // The template is read through the dlopen handle and must equal kFilterDialogTemplate byte for
  // byte.
  const auto found = platform::FindDialogResource(filters->moduleInstance, filters->dialogResourceId);
  EXPECT_EQ(std::vector<uint8_t>(found.begin(), found.end()),
            std::vector<uint8_t>(ui::kFilterDialogTemplate.begin(), ui::kFilterDialogTemplate.end()));
  EXPECT_TRUE(platform::FindDialogResource(filters->moduleInstance, 103).empty());
  // dlopen(nullptr) returns a handle for the main program, and looking up dialog 101 through it
  // must give nothing.
  void* self = dlopen(nullptr, RTLD_NOW);
  EXPECT_TRUE(platform::FindDialogResource(reinterpret_cast<platform::ModuleHandle>(self), 101).empty());
  dlclose(self);

  // The scripted user replays these events in order: a list pick on control 1004, then moves of
  // sliders 1000 and 1001.
  test::ScriptedDialog user({DialogEvent::PickListEntry(1004, 1), DialogEvent::MoveSlider(1000, 3913),
                             DialogEvent::MoveSlider(1001, 56)});
  {
    // The inner block ends this scope before the last view is inspected.
    platform::emulated::ScopedDialogEventSource scope(user);
    // After the three events, the run must end with the result 2.
    EXPECT_EQ(platform::RunModalDialog(filters->moduleInstance, found, nullptr, filters->dialogProc, 0), 2);
  }
  // The last view must show label 1002 with the frequency that the slider move set.
  EXPECT_EQ(user.views().back().Find(1002)->text, u"Freq: 1000Hz");

  // The next buffer is filtered with what the dialog set: Lowpass, 1 kHz, 6 dB.
  std::vector<int16_t> impulse = {vectors::kImpulseHeight, 0, 0, 0};
  filters->process(impulse.data(), 4, 1, 16, vectors::kSampleRate);
  // No init runs between the dialog and this buffer, so the type-1 reference response shows that
  // the dialog's values reached the shared parameters directly.
  EXPECT_EQ(impulse, Vector<4>(vectors::kWorkedTypes[1].impulseResponse.data()));

  EXPECT_EQ(filters->quit(), 0);
  // Quit saves the values the dialog set, replacing the defaults init loaded.
  EXPECT_EQ(settings::ReadSetting(u"frequency", 0), 1000);
  EXPECT_EQ(settings::ReadSetting(u"gain", 0), 6);
  EXPECT_EQ(settings::ReadSetting(u"type", 0), 1);
  dlclose(library);
}

}  // namespace
}  // namespace sonquet::plugin
