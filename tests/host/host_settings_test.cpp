// How a run's parameters relate to the user's settings store: without
// --save the store is left byte for byte as it was (or not created); with
// --save the run's four values as the module's quit stores them, and only
// when the output is in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "host_fixture.h"
#include "scoped_environment.h"
#include "store_lock.h"
#include "sonquet/settings/settings_store.h"

namespace sonquet::test {
namespace {

constexpr int32_t kMissing = -12345;

int32_t Stored(const char16_t* name) { return settings::ReadSetting(name, kMissing); }

class HostSave : public HostTest {
 protected:
  void SetUp() override { WriteClip("in.wav"); }
  std::vector<std::string> AllFourOverrides(bool save) const {
    std::vector<std::string> args = {"process",     At("in.wav"), At("out.wav"), "--quiet",
                                     "--module",    "variable-filters",
                                     "--frequency", "250",        "--gain",      "-4",
                                     "--q",         "0.5",        "--type",      "notch"};
    if (save) args.push_back("--save");
    return args;
  }
};

TEST_F(HostSave, WithoutSaveTheStoreIsUntouched) {
  ASSERT_EQ(settings::WriteSetting(u"frequency", 80), 0);
  ASSERT_EQ(settings::WriteSetting(u"q", 70), 0);
  const std::string before = FileText(store());

  const HostRun run = Run(AllFourOverrides(false));

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(FileText(store()), before);
}

TEST_F(HostSave, WithoutSaveAMissingStoreIsNotCreated) {
  const HostRun run = Run(AllFourOverrides(false));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(store()));
}

TEST_F(HostSave, SaveStoresTheRunsParameters) {
  ASSERT_EQ(settings::WriteSetting(u"frequency", 80), 0);
  const HostRun run = Run(AllFourOverrides(true));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Stored(u"frequency"), 250);
  EXPECT_EQ(Stored(u"gain"), -4);
  EXPECT_EQ(Stored(u"q"), 50);
  EXPECT_EQ(Stored(u"type"), 4);
}

TEST_F(HostSave, SaveKeepsValuesTheRunDidNotChange) {
  // 70 loads as a Q of 0.69999998: it must go back as 70, not 69.
  ASSERT_EQ(settings::WriteSetting(u"q", 70), 0);
  ASSERT_EQ(settings::WriteSetting(u"type", 5), 0);
  const HostRun run = Run({"process", At("in.wav"), At("out.wav"), "--quiet", "--module",
                           "variable-filters", "--gain", "2", "--save"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Stored(u"q"), 70);
  EXPECT_EQ(Stored(u"type"), 5);
  EXPECT_EQ(Stored(u"gain"), 2);
  EXPECT_EQ(Stored(u"frequency"), 60);
}

TEST_F(HostSave, SaveReachesTheDefaultStoreWhenNoneIsNamed) {
  const std::filesystem::path config = work() / "config";
  const ScopedEnvironment noExplicitStore("SONQUET_REGISTRY", nullptr);
  const ScopedEnvironment configHome("XDG_CONFIG_HOME", config.c_str());

  const HostRun run = Run({"process", At("in.wav"), At("out.wav"), "--quiet", "--frequency",
                           "90", "--save"});

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Stored(u"frequency"), 90);  // read from $XDG_CONFIG_HOME/sonquet too
  EXPECT_TRUE(std::filesystem::exists(config / "sonquet" / "registry.sqlite3"));
}

// The input is a FIFO the test feeds, so the run is known to be under way
// when OUT's name becomes a folder with a file in it: nothing can be renamed
// over that, and the output fails only as it is put in place.
TEST_F(HostSave, AnOutputThatCannotBePutInPlaceSavesNothing) {
  ASSERT_EQ(settings::WriteSetting(u"frequency", 80), 0);
  const std::string before = FileText(store());
  const std::string clip = FileText(work() / "in.wav");
  const std::filesystem::path fifo = work() / "in.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> args = AllFourOverrides(true);
  args[1] = fifo.string();
  const std::filesystem::path logs = work().parent_path() / "logs-fifo";
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);  // a host that stops early closes the FIFO

  const pid_t host = StartHost(args, logs);
  const int feed = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  constexpr size_t kHeadBytes = 4096;
  EXPECT_EQ(::write(feed, clip.data(), kHeadBytes), static_cast<ssize_t>(kHeadBytes));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::filesystem::create_directory(work() / "out.wav");
  std::ofstream(work() / "out.wav" / "keep") << "x";
  (void)::write(feed, clip.data() + kHeadBytes, clip.size() - kHeadBytes);
  ::close(feed);
  const HostRun run = FinishHost(host, logs);
  ::sigaction(SIGPIPE, &previous, nullptr);

  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_NE(run.err.find("out.wav"), std::string::npos) << run.err;
  EXPECT_TRUE(FileText(store()) == before) << "the store changed";
}

// A store whose values' index lost its entries: reads miss the stored
// values, and a write through the index would add a second row under a
// taken key. The values' index is the file's last index page (type 10) in a
// store this small; zeroing its cell count empties it.
void EmptyTheValuesIndex(const std::filesystem::path& store) {
  std::string bytes = FileText(store);
  ASSERT_GT(bytes.size(), 100u);
  const size_t pageSize = (static_cast<uint8_t>(bytes[16]) << 8) | static_cast<uint8_t>(bytes[17]);
  size_t lastIndexPage = 0;
  for (size_t page = pageSize; page + pageSize <= bytes.size(); page += pageSize) {
    if (bytes[page] == '\x0A') lastIndexPage = page;
  }
  ASSERT_NE(lastIndexPage, 0u);
  bytes[lastIndexPage + 3] = 0;
  bytes[lastIndexPage + 4] = 0;
  std::ofstream(store, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(HostSave, ADamagedStoreIsNeitherWrittenNorTheOutputMade) {
  ASSERT_EQ(settings::WriteSetting(u"frequency", 80), 0);
  EmptyTheValuesIndex(store());
  const std::string before = FileText(store());
  EXPECT_EQ(Stored(u"frequency"), kMissing) << "the damage should hide the value";

  const HostRun run = Run(AllFourOverrides(true));

  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(run.err.rfind("sonquet-host: " + store().string() + ": ", 0), 0u) << run.err;
  EXPECT_TRUE(FileText(store()) == before) << "the damaged store was written to";
  EXPECT_FALSE(std::filesystem::exists(work() / "out.wav"));
}

// A store another program holds beyond the wait is not an empty one: no
// run at the defaults, no defaults saved over the user's values.
TEST_F(HostSave, ABusyStoreFailsBeforeAnyWork) {
  ASSERT_EQ(settings::WriteSetting(u"frequency", 100), 0);
  ASSERT_EQ(settings::WriteSetting(u"type", 5), 0);
  const std::string before = FileText(store());
  const ScopedEnvironment wait("SONQUET_REGISTRY_WAIT_MS", "100");
  const std::vector<std::string> commands[] = {
      {"process", At("in.wav"), At("out.wav"), "--quiet", "--save"},
      {"process", At("in.wav"), At("out.wav"), "--quiet"},
      {"settings"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args.back());
    HostRun run;
    {
      const StoreLock lock(store(), LockKind::kExclusive);
      run = Run(args);
    }
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::vector<std::string> errors = Lines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_EQ(errors[0].rfind("sonquet-host: " + store().string() + ": ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("store busy"), std::string::npos) << errors[0];
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(work() / "out.wav"));
    EXPECT_TRUE(FileText(store()) == before) << "the store changed";
  }
}

// A reader keeps a store in journal mode delete from taking a commit: the
// save takes the lock its commit needs before OUT is put in place, so a
// reader held beyond the wait fails the run with OUT as it was.
TEST_F(HostSave, AReaderHeldBeyondTheWaitLeavesTheOutputAsItWas) {
  ASSERT_EQ(settings::WriteSetting(u"frequency", 100), 0);
  const std::string before = FileText(store());
  std::ofstream(work() / "out.wav") << "earlier";
  const ScopedEnvironment wait("SONQUET_REGISTRY_WAIT_MS", "200");
  HostRun run;
  {
    const StoreLock lock(store(), LockKind::kRead);
    run = Run(AllFourOverrides(true));
  }
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const std::vector<std::string> errors = Lines(run.err);
  ASSERT_EQ(errors.size(), 1u) << run.err;
  EXPECT_EQ(errors[0].rfind("sonquet-host: " + store().string() + ": ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("store busy"), std::string::npos) << errors[0];
  EXPECT_TRUE(FileText(work() / "out.wav") == "earlier") << "OUT was replaced";
  EXPECT_EQ(WorkFiles(), (std::set<std::string>{"in.wav", "out.wav"}));
  EXPECT_TRUE(FileText(store()) == before) << "the store changed";
}

// Ctrl-C while --save waits for a store another program is writing: the
// run stops there, with nothing written, even if the store is free soon
// after.
TEST_F(HostSave, CtrlCWhileWaitingForTheStoreStopsTheRun) {
  ASSERT_EQ(settings::WriteSetting(u"frequency", 100), 0);
  const std::string before = FileText(store());
  const ScopedEnvironment wait("SONQUET_REGISTRY_WAIT_MS", "600000");
  StoreLock lock(store(), LockKind::kWrite);
  const std::filesystem::path logs = work().parent_path() / "logs-interrupted";

  const pid_t host = StartHost(AllFourOverrides(true), logs);
  // The clip takes a fraction of this; the host then waits for the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(host, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  lock.Release();
  const HostRun run = FinishHost(host, logs);

  EXPECT_EQ(run.exitStatus, 128 + SIGINT) << run.err;
  const std::vector<std::string> errors = Lines(run.err);
  ASSERT_EQ(errors.size(), 1u) << run.err;
  EXPECT_NE(errors[0].find("interrupted"), std::string::npos) << errors[0];
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"in.wav"});
  EXPECT_TRUE(FileText(store()) == before) << "the store changed";
}

// Where the values cannot be stored, the output is not made either, and the
// message says why.
TEST_F(HostSave, AStoreThatCannotTakeTheValuesLeavesNoOutput) {
  const std::filesystem::path fullDisk = work().parent_path() / "full";
  std::filesystem::create_directory(fullDisk);
  struct Case {
    const char* what;
    std::function<bool()> prepare;  // false: not possible here
    const char* mentions;
  };
  const ScopedEnvironment registry("SONQUET_REGISTRY");
  const ScopedEnvironment home("HOME");
  const ScopedEnvironment configHome("XDG_CONFIG_HOME");
  const Case cases[] = {
      {"no store location",
       [&] {
         registry.Set(nullptr);
         home.Set(nullptr);
         configHome.Set(nullptr);
         return true;
       },
       "HOME"},
      {"a missing store that cannot be made",
       [&] {
         registry.Set((work() / "in.wav" / "registry.sqlite3").c_str());
         return true;
       },
       "registry.sqlite3"},
      {"a store that is a device",
       [&] {
         const std::filesystem::path device = work().parent_path() / "device";
         registry.Set(device.c_str());
         return ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
       },
       "not a regular file"},
      {"a store on a full disk",
       [&] {
         if (::mount("tmpfs", fullDisk.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
         const std::filesystem::path full = fullDisk / "registry.sqlite3";
         registry.Set(full.c_str());
         if (settings::WriteSetting(u"frequency", 100) != 0) return false;
         std::ofstream filler(fullDisk / "filler", std::ios::binary);
         const std::string block(4096, 'x');
         while (filler.write(block.data(), block.size())) {
         }
         return true;
       },
       "registry.sqlite3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.prepare()) {
      std::printf("skipped %s: not possible here\n", c.what);
      continue;
    }
    const char* storePath = std::getenv("SONQUET_REGISTRY");
    const std::string before = storePath != nullptr && std::filesystem::is_regular_file(storePath)
                                   ? FileText(storePath)
                                   : std::string();

    const HostRun run = Run(AllFourOverrides(true));

    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::vector<std::string> errors = Lines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_NE(errors[0].find(c.mentions), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("sonquet-host: : "), std::string::npos) << errors[0];
    EXPECT_EQ(WorkFiles(), std::set<std::string>{"in.wav"});
    if (!before.empty()) {
      EXPECT_TRUE(FileText(storePath) == before) << "the store changed";
    }
  }
  ::umount(fullDisk.c_str());
}

// The settings command, in user units.
using HostSettingsCommand = HostTest;

TEST_F(HostSettingsCommand, SetTakesUserUnitsAndResetRestoresDefaults) {
  struct Step {
    std::vector<std::string> args;
    const char16_t* name;
    int32_t stored;
  };
  const Step steps[] = {
      {{"settings", "set", "frequency", "80"}, u"frequency", 80},
      {{"settings", "set", "gain", "-6"}, u"gain", -6},
      {{"settings", "set", "q", "0.7"}, u"q", 70},
      {{"settings", "set", "Q", "2"}, u"q", 200},
      {{"settings", "set", "type", "Lowpass"}, u"type", 1},
      {{"settings", "set", "type", "6"}, u"type", 6},
      {{"settings", "reset", "gain"}, u"gain", 15},
      {{"settings", "reset", "gain"}, u"type", 6},  // only the one named
      {{"settings", "reset"}, u"type", 0},
      {{"settings", "reset"}, u"frequency", 60},
      {{"settings", "reset"}, u"q", 100},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args.back());
    const HostRun run = Run(step.args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(Stored(step.name), step.stored);
  }
}

TEST_F(HostSettingsCommand, ShowsValuesInUnitsAndTheStorePath) {
  ASSERT_EQ(settings::WriteSetting(u"q", 70), 0);
  ASSERT_EQ(settings::WriteSetting(u"type", 3), 0);
  const std::string before = FileText(store());

  const HostRun run = Run({"settings"});

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_NE(lines[0].find("60 Hz (default)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("15 dB (default)"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("Q 0.70"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[2].find("default"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("Bandpass"), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find(store().string()), std::string::npos) << lines[4];
  EXPECT_EQ(FileText(store()), before);
}

// A q stored below the lowest the host accepts (by another program, or an
// earlier release) loads below the design's floor: shown as the Q it runs.
TEST_F(HostSettingsCommand, ShowsAQBelowTheFloorAsTheQItDesigns) {
  ASSERT_EQ(settings::WriteSetting(u"q", 10), 0);
  const HostRun run = Run({"settings"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_NE(lines[2].find("Q 0.10 (designs as Q 1.00: below 0.11)"), std::string::npos)
      << lines[2];
}

// A store that exists but cannot be read is not shown as if it held the
// defaults: the values shown are the defaults, and the run says why.
// settings and process alike: the defaults read from such a store are not
// the user's, and a run at them (+15 dB where the user stored a cut) must
// not pass for one at the stored values.
TEST_F(HostSettingsCommand, WarnsWhenTheStoreCannotBeRead) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> spoil;
    const char* says;
  };
  const Case cases[] = {
      {"not a database", [](const auto& path) { std::ofstream(path) << "not a settings store"; },
       "damaged"},
      {"random bytes",
       [](const auto& path) {
         std::mt19937 random(3);
         std::string bytes(8192, '\0');
         for (char& byte : bytes) byte = static_cast<char>(random());
         std::ofstream(path, std::ios::binary) << bytes;
       },
       "damaged"},
      {"a folder", [](const auto& path) { std::filesystem::create_directory(path); },
       "not a regular file"},
      {"another schema",
       [](const auto& path) {
         ASSERT_EQ(settings::WriteSetting(u"gain", 3), 0);
         // The database header's user_version, big-endian at offset 60.
         std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(63);
         file.put('\x02');
       },
       "of this version"},
      {"unreadable",
       [](const auto& path) {
         ASSERT_EQ(settings::WriteSetting(u"gain", -20), 0);
         ASSERT_EQ(::chmod(path.c_str(), 0), 0);
       },
       "unreadable"},
  };
  WriteClip("in.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.says == std::string("unreadable") && ::geteuid() == 0) {
      std::printf("skipped the unreadable store: root reads any file\n");
      continue;
    }
    std::filesystem::remove_all(store());
    c.spoil(store());

    const HostRun shown = Run({"settings"});
    const HostRun run =
        Run({"process", At("in.wav"), At("out.wav"), "--quiet", "--frequency", "100"});
    ::chmod(store().c_str(), 0600);

    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_NE(shown.out.find("15 dB (default)"), std::string::npos) << shown.out;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    for (const HostRun* result : {&shown, &run}) {
      const std::vector<std::string> errors = Lines(result->err);
      ASSERT_EQ(errors.size(), 1u) << result->err;
      EXPECT_EQ(errors[0].rfind("sonquet-host: warning: " + store().string() + ": ", 0), 0u)
          << errors[0];
      EXPECT_NE(errors[0].find("cannot read"), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("defaults"), std::string::npos) << errors[0];
    }
    // The values the run used: the option's, and the defaults for the rest.
    const std::string warning = Lines(run.err).empty() ? "" : Lines(run.err)[0];
    EXPECT_NE(warning.find("frequency 100 Hz"), std::string::npos) << warning;
    EXPECT_NE(warning.find("gain 15 dB"), std::string::npos) << warning;
  }
}

// A device, pipe or folder named as the store is refused, never written.
TEST_F(HostSettingsCommand, SetRefusesAStoreThatIsNotARegularFile) {
  const std::filesystem::path node = work().parent_path() / "node";
  const ScopedEnvironment registry("SONQUET_REGISTRY", node.c_str());
  struct Case {
    const char* what;
    std::function<int()> make;
  };
  const Case cases[] = {
      {"a character device", [&] { return ::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)); }},
      {"a FIFO", [&] { return ::mkfifo(node.c_str(), 0600); }},
      {"a folder", [&] { return ::mkdir(node.c_str(), 0700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(node);
    if (c.make() != 0) {
      std::printf("skipped %s: %s\n", c.what, std::strerror(errno));
      continue;
    }
    const HostRun run = Run({"settings", "set", "frequency", "80"});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::vector<std::string> errors = Lines(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_NE(errors[0].find(node.string() + ": "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("not a regular file"), std::string::npos) << errors[0];
  }
}

TEST_F(HostSettingsCommand, SetAndResetRefuseADamagedStore) {
  const std::vector<std::string> commands[] = {
      {"settings", "set", "frequency", "90"},
      {"settings", "reset", "gain"},
      {"settings", "reset"},
  };
  ASSERT_EQ(settings::WriteSetting(u"frequency", 80), 0);
  ASSERT_EQ(settings::WriteSetting(u"gain", 3), 0);
  EmptyTheValuesIndex(store());
  const std::string before = FileText(store());
  for (const auto& args : commands) {
    SCOPED_TRACE(args.back());
    const HostRun run = Run(args);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find(store().string() + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
    EXPECT_TRUE(FileText(store()) == before) << "the damaged store was written to";
  }
}

}  // namespace
}  // namespace sonquet::test
