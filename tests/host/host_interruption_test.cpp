// Runs ended by a signal: every catchable one that would end the host
// gives 128 + signal, one line, and nothing written; a run killed outright
// leaves at most a hidden file, which the next run in that folder removes.
// File systems without unnamed files are stood in for by
// SONQUET_HOST_NAMED_TEMPORARIES, which makes the host use hidden names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "scoped_environment.h"
#include "wav_header.h"

namespace sonquet::test {
namespace {

// Polls until `done` or about ten seconds have passed; returns `done()`.
template <typename Condition>
bool WaitUntil(Condition done) {
  for (int tries = 0; tries < 2000 && !done(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// True once `pid` has a handler for `signal` (the SigCgt mask in /proc).
bool Catches(pid_t pid, int signal) {
  for (const std::string& line : Lines(FileText("/proc/" + std::to_string(pid) + "/status"))) {
    if (line.starts_with("SigCgt:")) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (signal - 1) & 1) != 0;
    }
  }
  return false;
}

class HostInterruption : public HostTest {
 protected:
  // `process` from a FIFO that never ends, into OUT in the work folder,
  // started and holding OUT open when this returns.
  pid_t StartEndlessProcess(const std::filesystem::path& logs) {
    const std::filesystem::path fifo = work() / "in.wav";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t host = StartHost({"process", fifo.string(), At("out.wav"), "--block", "64"}, logs);
    feed_.open(fifo, std::ios::binary);  // opens once the host reads
    feed_ << StereoWavHeader(1u << 30) << std::string(64 * 4 * 20, '\1');
    feed_.flush();
    EXPECT_TRUE(WaitUntil([&] { return HoldsOutputOpen(host); })) << "the run never started";
    return host;
  }

  // Ends the input: nothing more is sent once the host may be gone.
  void CloseFeed() { feed_.close(); }

  // An unnamed file in the work folder, or a hidden one.
  bool HoldsOutputOpen(pid_t host) const {
    std::error_code error;
    const std::filesystem::path descriptors = "/proc/" + std::to_string(host) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      if (target.starts_with(work().string() + "/") && !target.ends_with("/in.wav")) return true;
    }
    return false;
  }

  std::set<std::string> HiddenNames() const {
    std::set<std::string> hidden;
    for (const std::string& name : WorkFiles()) {
      if (name.starts_with(".sonquet-")) hidden.insert(name);
    }
    return hidden;
  }

 private:
  std::ofstream feed_;
};

struct SignalCase {
  int signal;
  bool namedTemporaries;
};

std::string CaseName(const SignalCase& row) {
  const char* abbreviation = sigabbrev_np(row.signal);
  std::string name =
      abbreviation != nullptr ? abbreviation : "RTMIN" + std::to_string(row.signal - SIGRTMIN);
  return name + (row.namedTemporaries ? "Named" : "Unnamed");
}

void PrintTo(const SignalCase& row, std::ostream* out) { *out << CaseName(row); }

class HostFatalSignals : public HostInterruption,
                         public ::testing::WithParamInterface<SignalCase> {};

TEST_P(HostFatalSignals, EndTheRunWithNothingWritten) {
  const SignalCase& row = GetParam();
  ScopedEnvironment named("SONQUET_HOST_NAMED_TEMPORARIES", row.namedTemporaries ? "1" : nullptr);
  const std::filesystem::path logs = work().parent_path() / "signal-logs";
  const pid_t host = StartEndlessProcess(logs);
  ASSERT_EQ(::kill(host, row.signal), 0);
  CloseFeed();

  const HostRun run = FinishHost(host, logs);
  EXPECT_EQ(run.exitStatus, 128 + row.signal) << run.err;
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("sonquet-host: interrupted ("), std::string::npos) << run.err;
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"in.wav"});
  EXPECT_FALSE(std::filesystem::exists(store()));
}

std::vector<SignalCase> FatalSignalCases() {
  std::vector<SignalCase> cases;
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGRTMIN + 1}) {
    cases.push_back({signal, false});
    cases.push_back({signal, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, HostFatalSignals, ::testing::ValuesIn(FatalSignalCases()),
                         [](const auto& info) { return CaseName(info.param); });

// SIGKILL leaves the hidden file where the file system has no unnamed ones:
// the next run in the folder sees that its writer is gone and removes it.
TEST_F(HostInterruption, KilledRunsHiddenFileGoesWithTheNextRun) {
  ScopedEnvironment named("SONQUET_HOST_NAMED_TEMPORARIES", "1");
  const std::filesystem::path logs = work().parent_path() / "killed-logs";
  const pid_t host = StartEndlessProcess(logs);
  ASSERT_EQ(::kill(host, SIGKILL), 0);
  CloseFeed();
  FinishHost(host, logs);
  ASSERT_EQ(HiddenNames().size(), 1u);

  WriteClip("clip.wav");
  const HostRun run = Run({"process", At("clip.wav"), At("next.wav"), "--quiet"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(WorkFiles(), (std::set<std::string>{"clip.wav", "in.wav", "next.wav"}));
}

// Only the host's own hidden files whose writer has gone: a live writer
// holds a lock on its file, and nothing else is touched.
TEST_F(HostInterruption, RemovesOnlyHiddenFilesNoWriterHolds) {
  WriteClip("clip.wav");
  const auto make = [&](const std::string& name) { std::ofstream(work() / name) << "partial"; };
  make(".sonquet-Stale1.part");
  make(".sonquet-Live01.part");
  make(".sonquet-config");      // a user's file of a similar name
  make(".sonquet-Ab.part");     // not a name the host makes
  std::filesystem::create_directory(work() / ".sonquet-Folder.part");
  std::filesystem::create_symlink("clip.wav", work() / ".sonquet-Linked.part");
  const int live = ::open((work() / ".sonquet-Live01.part").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  const HostRun run = Run({"process", At("clip.wav"), At("out.wav"), "--quiet"});
  ::close(live);

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(WorkFiles(), (std::set<std::string>{"clip.wav", "out.wav", ".sonquet-Live01.part",
                                                ".sonquet-config", ".sonquet-Ab.part",
                                                ".sonquet-Folder.part", ".sonquet-Linked.part"}));
}

class HostGenerateSignals : public HostInterruption, public ::testing::WithParamInterface<int> {};

// Long enough that the signal comes while the samples are made or written.
TEST_P(HostGenerateSignals, StopGenerateWithNothingWritten) {
  const int signal = GetParam();
  const std::filesystem::path logs = work().parent_path() / "generate-logs";
  const pid_t host = StartHost({"generate", "pink", At("long.wav"), "--seconds", "300"}, logs);
  ASSERT_TRUE(WaitUntil([&] { return Catches(host, signal); }));
  ASSERT_EQ(::kill(host, signal), 0);

  const HostRun run = FinishHost(host, logs);
  EXPECT_EQ(run.exitStatus, 128 + signal) << run.err;
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("sonquet-host: interrupted ("), std::string::npos) << run.err;
  EXPECT_TRUE(WorkFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, HostGenerateSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Standard output a pipe whose reader has gone, as in `... - | head -c 1`.
HostRun RunIntoClosedPipe(const std::vector<std::string>& args, const std::filesystem::path& logs) {
  std::filesystem::create_directories(logs);
  int pipeEnds[2];
  EXPECT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  const std::string err = (logs / "stderr").string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words = {SONQUET_HOST_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const DefaultSignals signals;
  EXPECT_EQ(
      posix_spawn(&pid, SONQUET_HOST_PATH, &actions, &signals.attributes, argv.data(), environ),
      0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::ofstream(logs / "stdout");
  return FinishHost(pid, logs);
}

TEST_F(HostInterruption, AClosedPipeEndsTheRunCleanly) {
  WriteClip("clip.wav");
  const std::vector<std::vector<std::string>> commands = {
      {"generate", "sweep", "-", "--seconds", "10"},
      {"process", At("clip.wav"), "-", "--quiet"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const HostRun run = RunIntoClosedPipe(command, work().parent_path() / "pipe-logs");
    EXPECT_EQ(run.exitStatus, 128 + SIGPIPE) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("sonquet-host: interrupted ("), std::string::npos) << run.err;
  }
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"clip.wav"});
}

}  // namespace
}  // namespace sonquet::test
