// What quit leaves in the settings store when it is killed part way, when
// several processes quit at once, and when the store cannot take a write.
// SONQUET_DURABILITY_KILLS sets the number of kills (default 200).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "damaged_store.h"
#include "scoped_environment.h"
#include "store_lock.h"
#include "stored_settings.h"

namespace sonquet::settings {
namespace {

namespace fs = std::filesystem;
constexpr Stored kStoredBefore{100, -5, 70, 2};
constexpr Stored kQuitWith{4000, 12, 250, 6};
constexpr Stored kNothingFound{-1, -1, -1, -1};  // ReadAll's defaults

// What quit does: load both groups, change the values, save all four.
int32_t Quit(const Stored& values) {
  SharedParams params;
  PersistentSettings settings;
  settings.Load(SettingsGroup::kBassBoost, params);
  settings.Load(SettingsGroup::kVariableFilters, params);
  params.frequency.store(values.frequency);
  params.gain.store(values.gain);
  params.q.store(QFromStored(values.q));
  params.type.store(values.type);
  return settings.Save(params);
}

bool PassesIntegrityCheck(const fs::path& store) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* statement = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_step(statement) == SQLITE_ROW &&
       std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return ok;
}

int EnvironmentCount(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

using SettingsDurabilityTest = PersistentSettingsTest;

// The child quits with the new values over and over; whenever the kill
// lands, each value is the old or the new one and the store still works.
TEST_F(SettingsDurabilityTest, QuitKilledAtRandomPointsLeavesOldOrNewValues) {
  const int kills = EnvironmentCount("SONQUET_DURABILITY_KILLS", 200);
  constexpr Stored kOld = kStoredBefore;
  constexpr Stored kNew = kQuitWith;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayMicroseconds(0, 15000);
  int killedMidWay = 0;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    WriteAll(kOld);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) Quit(kNew);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const Stored after = ReadAll();  // also rolls back what the child left half done
    ASSERT_TRUE(PassesIntegrityCheck(registry_.path()));
    auto oldOrNew = [](int32_t value, int32_t old, int32_t fresh) {
      return value == old || value == fresh;
    };
    ASSERT_TRUE(oldOrNew(after.frequency, kOld.frequency, kNew.frequency)) << after.frequency;
    ASSERT_TRUE(oldOrNew(after.gain, kOld.gain, kNew.gain)) << after.gain;
    ASSERT_TRUE(oldOrNew(after.q, kOld.q, kNew.q)) << after.q;
    ASSERT_TRUE(oldOrNew(after.type, kOld.type, kNew.type)) << after.type;
    killedMidWay += !(after == kOld) && !(after == kNew);
  }
  // A later quit still works after the last kill.
  ASSERT_EQ(Quit(kNew), 0);
  EXPECT_EQ(ReadAll(), kNew);
  std::printf("%d kills survived, %d of them part way through a quit\n", kills, killedMidWay);
}

TEST_F(SettingsDurabilityTest, ProcessesQuittingAtOnceLeaveValuesOneOfThemWrote) {
  constexpr int kProcesses = 4;
  constexpr int kQuitsEach = 15;
  auto valuesOf = [](int process, int round) {
    const int32_t v = 1000 * (process + 1) + round;
    return Stored{v, v % 50, v, v % 8};
  };
  std::vector<pid_t> children;
  for (int process = 0; process < kProcesses; ++process) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failures = 0;
      for (int round = 0; round < kQuitsEach; ++round) failures += Quit(valuesOf(process, round)) != 0;
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a quit failed";
  }
  std::set<int32_t> frequencies, gains, qs, types;
  for (int process = 0; process < kProcesses; ++process) {
    for (int round = 0; round < kQuitsEach; ++round) {
      const Stored s = valuesOf(process, round);
      frequencies.insert(s.frequency);
      gains.insert(s.gain);
      qs.insert(s.q);
      types.insert(s.type);
    }
  }
  const Stored after = ReadAll();
  EXPECT_TRUE(frequencies.contains(after.frequency)) << after.frequency;
  EXPECT_TRUE(gains.contains(after.gain)) << after.gain;
  EXPECT_TRUE(qs.contains(after.q)) << after.q;
  EXPECT_TRUE(types.contains(after.type)) << after.type;
  EXPECT_TRUE(PassesIntegrityCheck(registry_.path()));
}

// quit into a store that cannot take it: non-zero, the file as it was,
// reads without a crash (the defaults where nothing is findable).
TEST_F(SettingsDurabilityTest, QuitIntoAStoreThatTakesNoWriteFailsAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    bool readsDefaults;  // otherwise the records the damage spared still read
    bool fileSizeLimited = false;
  };
  auto damaged = [](test::StoreDamage damage) {
    return [damage](const fs::path& store) {
      WriteAll(kStoredBefore);
      test::DamageStore(store, damage);
    };
  };
  const std::vector<Case> cases = {
      {"a folder where the file should be",
       [](const fs::path& store) { fs::create_directory(store); }, true},
      {"not a database",
       [](const fs::path& store) { std::ofstream(store) << "not a settings store\n"; }, true},
      {"an index that lost its rows", damaged(test::StoreDamage::kIndexEmptied), true},
      {"a primary key held by two rows", damaged(test::StoreDamage::kDuplicateKey), false},
      {"records overwritten", damaged(test::StoreDamage::kTablePageOverwritten), false},
      {"a full disk", [](const fs::path&) { WriteAll(kStoredBefore); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(registry_.path());
    c.prepare(registry_.path());
    const std::string before = fs::is_regular_file(registry_.path())
                                   ? test::StoreBytes(registry_.path())
                                   : std::string();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.fileSizeLimited) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{0, 0};  // no byte of any file may be written
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
      }
      ::_exit(Quit(kQuitWith) != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "quit did not fail";

    if (before.empty()) {
      EXPECT_TRUE(fs::is_directory(registry_.path()));
    } else {
      EXPECT_TRUE(test::StoreBytes(registry_.path()) == before) << "the store changed";
    }
    const Stored after = ReadAll();
    if (c.readsDefaults) {
      EXPECT_EQ(after, kNothingFound);
    }
    EXPECT_NE(after.frequency, kQuitWith.frequency);
  }
}

// init while another program holds the store longer than the wait: the run
// goes on at the defaults, and quit leaves the values it could not read.
TEST_F(SettingsDurabilityTest, InitUnderALongLockThenQuitKeepsTheStoredValues) {
  WriteAll(kStoredBefore);
  const test::ScopedEnvironment wait("SONQUET_REGISTRY_WAIT_MS", "50");
  SharedParams params;
  PersistentSettings settings;
  {
    const test::StoreLock lock(registry_.path(), test::LockKind::kExclusive);
    settings.Load(SettingsGroup::kBassBoost, params);
    settings.Load(SettingsGroup::kVariableFilters, params);
  }
  EXPECT_EQ(params.frequency.load(), DefaultStored(Setting::kFrequency));
  EXPECT_EQ(params.type.load(), DefaultStored(Setting::kType));

  params.type.store(4);  // changed by the user during the run
  EXPECT_EQ(settings.Save(params), 0);

  EXPECT_EQ(ReadAll(), (Stored{kStoredBefore.frequency, kStoredBefore.gain, kStoredBefore.q, 4}));
}

// Root writes through mode bits, so a read-only file system stands in for a
// read-only store there; elsewhere the file's mode 0444 is enough.
TEST_F(SettingsDurabilityTest, QuitIntoAReadOnlyStoreFailsAndChangesNothing) {
  const fs::path mountPoint = registry_.path().parent_path() / "read-only";
  fs::create_directory(mountPoint);
  const fs::path store = mountPoint / "registry.sqlite3";
  const bool root = ::geteuid() == 0;
  if (root && ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "as root, a read-only store needs a file system of its own; mount refused";
  }
  const test::ScopedEnvironment readOnlyStore("SONQUET_REGISTRY", store.c_str());
  WriteAll(kStoredBefore);
  if (root) {
    ASSERT_EQ(::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  } else {
    ASSERT_EQ(::chmod(store.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(mountPoint.c_str(), 0555), 0);
  }
  const std::string before = test::StoreBytes(store);

  EXPECT_NE(Quit(kQuitWith), 0);

  EXPECT_TRUE(test::StoreBytes(store) == before) << "the store changed";
  EXPECT_EQ(ReadAll(), kStoredBefore);
  if (root) {
    ::umount(mountPoint.c_str());
  } else {
    ::chmod(mountPoint.c_str(), 0755);
  }
}

}  // namespace
}  // namespace sonquet::settings
