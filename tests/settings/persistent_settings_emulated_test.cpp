// Saving under faults and from two processes at once, with the emulated
// registry's fault injection and call recording.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sonquet/platform/emulated/registry_testing.h"
#include "sonquet/platform/status.h"
#include "stored_settings.h"

namespace sonquet::settings {
namespace {

namespace emulated = platform::emulated;
constexpr auto kRelaxed = std::memory_order_relaxed;

TEST_F(PersistentSettingsTest, FailedWriteIsReportedAndTheOthersStillHappen) {
  settings_.Load(SettingsGroup::kBassBoost, params_);
  settings_.Load(SettingsGroup::kVariableFilters, params_);
  params_.frequency = 90;
  params_.gain = 4;
  params_.type = 5;
  emulated::StartRecordingRegistryCalls();
  emulated::InjectRegistryFault(emulated::RegistryOperation::kSet, 1016, 2);  // frequency, gain
  EXPECT_EQ(settings_.Save(params_), 1016);
  emulated::ClearRegistryFaults();
  int creates = 0;
  for (const auto& call : emulated::TakeRecordedRegistryCalls()) {
    creates += call.operation == emulated::RegistryOperation::kCreate;
  }
  emulated::StopRecordingRegistryCalls();
  EXPECT_EQ(creates, 4);
  EXPECT_EQ(ReadAll(), (Stored{-1, -1, 100, 5}));
}

// A value whose read failed keeps what the store holds, unless the user
// changed it; the rest are saved as usual.
TEST_F(PersistentSettingsTest, AValueThatCouldNotBeReadIsNotOverwrittenWithItsDefault) {
  using Op = emulated::RegistryOperation;
  WriteAll({100, -5, 70, 2});
  // Frequency and gain at init (each read opens the key once), then q when
  // quit looks up the values no init loaded.
  emulated::InjectRegistryFault(Op::kOpen, platform::kErrorBusy, 2);
  settings_.Load(SettingsGroup::kBassBoost, params_);
  EXPECT_EQ(params_.frequency.load(), 60) << "a failed read runs at the default";
  EXPECT_EQ(params_.gain.load(), 15);
  params_.gain = 3;  // the user's change is saved all the same
  emulated::InjectRegistryFault(Op::kOpen, platform::kErrorBusy, 1);
  EXPECT_EQ(settings_.Save(params_), 0);
  emulated::ClearRegistryFaults();
  EXPECT_EQ(ReadAll(), (Stored{100, 3, 70, 2}));
}

TEST_F(PersistentSettingsTest, TwoProcessesSavingAtOnceLeaveCompleteValues) {
  // Each process saves its own set many times; every stored value must be
  // one that some process wrote, none lost or torn.
  auto saveRepeatedly = [](int32_t base) {
    SharedParams params;
    PersistentSettings settings;
    settings.Load(SettingsGroup::kBassBoost, params);
    settings.Load(SettingsGroup::kVariableFilters, params);
    int failures = 0;
    for (int i = 0; i < 40; ++i) {
      params.frequency.store(base + i, kRelaxed);
      params.gain.store(base + i, kRelaxed);
      params.type.store(base + i, kRelaxed);
      failures += settings.Save(params) != 0;
    }
    return failures;
  };
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) _exit(saveRepeatedly(1000 * (c + 1)) == 0 ? 0 : 1);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  const Stored s = ReadAll();
  EXPECT_TRUE(s.frequency == 1039 || s.frequency == 2039) << s.frequency;
  EXPECT_TRUE(s.type == 1039 || s.type == 2039) << s.type;
  EXPECT_EQ(s.q, 100);
}

}  // namespace
}  // namespace sonquet::settings
