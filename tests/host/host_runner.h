#pragma once
// Runs the built sonquet-host (SONQUET_HOST_PATH) as a child process with the
// test's environment, stdin from /dev/null (or a given file), and captures
// what it prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace sonquet::test {

struct HostRun {
  int exitStatus = -1;  // 128 + signal when killed by one
  std::string out;
  std::string err;
};

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every signal at its default action and none blocked in the host, whatever
// the test runner inherited: a run started in the background of a script
// ignores SIGINT, and the host keeps ignoring what its caller ignores.
struct DefaultSignals {
  DefaultSignals() {
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~DefaultSignals() { posix_spawnattr_destroy(&attributes); }
  DefaultSignals(const DefaultSignals&) = delete;
  DefaultSignals& operator=(const DefaultSignals&) = delete;
  posix_spawnattr_t attributes;
};

// Starts the host; `logs` receives its stdout and stderr files.
inline pid_t StartHost(const std::vector<std::string>& args, const std::filesystem::path& logs,
                       const std::filesystem::path& input = "/dev/null") {
  std::filesystem::create_directories(logs);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  const std::string out = (logs / "stdout").string();
  const std::string err = (logs / "stderr").string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argvStrings = {SONQUET_HOST_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const DefaultSignals signals;
  const int status =
      posix_spawn(&pid, SONQUET_HOST_PATH, &actions, &signals.attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(status, 0) << "cannot start " << SONQUET_HOST_PATH;
  return pid;
}

inline HostRun FinishHost(pid_t pid, const std::filesystem::path& logs) {
  HostRun run;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.exitStatus = 128 + WTERMSIG(status);
  }
  run.out = FileText(logs / "stdout");
  run.err = FileText(logs / "stderr");
  return run;
}

inline HostRun RunHost(const std::vector<std::string>& args, const std::filesystem::path& logs,
                       const std::filesystem::path& input = "/dev/null") {
  return FinishHost(StartHost(args, logs, input), logs);
}

}  // namespace sonquet::test
