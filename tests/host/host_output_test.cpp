// Where the output goes: a regular file is replaced only when complete and
// keeps its mode; standard output, devices and FIFOs are written directly
// and stay what they are; a symbolic link keeps pointing at the new file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "scoped_environment.h"

namespace sonquet::test {
namespace {

// Each value picks how the test prepares OUT before the run and which checks it makes on it
// afterwards; the switches in the test below handle every value.
enum class Destination {
  kStandardOutput,   // "-"
  kCharacterDevice,  // a node like /dev/null, made in the work folder
  kFifo,
  kSymbolicLink,     // link.wav -> target.wav, which exists
  kExisting0640,
  kReadOnly,         // mode 0444
  kLongName,         // 255 bytes, the most a name may have
  kLongNameExisting,
  kOtherUsersFile,   // mode 0644, owned by another user: root replaces it
};

// 251 letters plus ".wav" make 255 bytes, the longest name kLongName and kLongNameExisting
// promise.
const std::string kLongName = std::string(251, 'n') + ".wav";
// Given as owner and group to the file in kOtherUsersFile, and checked after the run to still own
// it.
constexpr uid_t kOtherUser = 4321;

// One row of the output table: exitStatus is the status the run must end with, options are
// appended after "--quiet", and streamType tells Decode how to read back what a stream carried.
struct OutputPathCase {
  const char* name;
  Destination destination;
  std::vector<std::string> options;
  int exitStatus;
  const char* streamType = "wav";  // how the bytes a stream carries decode
};

void PrintTo(const OutputPathCase& row, std::ostream* out) { *out << row.name; }

// Uses lstat, so a symbolic link reports its own type rather than its target's; if lstat fails,
// the expectation records it and the zeroed st_mode is returned.
mode_t Mode(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// Everything written into a FIFO while the host runs, read on a thread so
// neither side blocks the other.
class FifoReader {
 public:
  // The open is non-blocking, so it returns without waiting for a writer. fd_, hostDone_ and
  // bytes_ are declared before thread_, so they are ready before Drain starts. If the open fails,
  // fd_ is -1, every read fails, and Drain only waits for Stop.
  explicit FifoReader(const std::filesystem::path& fifo)
      : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { Drain(); }) {}
  // Joins the thread before closing fd_, so Drain never reads a closed descriptor; Stop may
  // already have run, and its joinable check makes a second call harmless.
  ~FifoReader() {
    Stop();
    if (fd_ >= 0) ::close(fd_);
  }
  // Call once the writer has exited.
  std::string Stop() {
    // After this store, Drain makes one more pass that reads until the pipe is empty. bytes_ is
    // returned only after the join, so the two threads never touch it at once.
    hostDone_ = true;
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  void Drain() {
    char buffer[65536];
    for (;;) {
      // Sampled before the read: once the host has exited, a read that follows a true flag sees
      // every byte it wrote. A read with no data (-1 with EAGAIN, or 0 with no writer) ends the
      // loop only in that last round. Reads that return data loop again without checking the flag,
      // so the pipe is drained to empty first.
      const bool lastRound = hostDone_;
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got > 0) {
        bytes_.append(buffer, static_cast<size_t>(got));
        continue;
      }
      if (lastRound) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  int fd_;
  std::atomic<bool> hostDone_{false};
  std::string bytes_;
  std::thread thread_;
};

// SetUp runs the host once to an ordinary file. expected_ holds those samples, and every
// destination must carry the same ones; reference.wav already exists when the test lists the work
// folder, so it is in both lists.
class HostOutputPaths : public HostTest, public ::testing::WithParamInterface<OutputPathCase> {
 protected:
  void SetUp() override {
    WriteClip("in.wav");
    const HostRun reference = Run({"process", At("in.wav"), At("reference.wav"), "--quiet"});
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    expected_ = host::ReadAudioFile(work() / "reference.wav").samples;
  }

  // The samples a stream of the row's type carries.
  std::vector<int16_t> Decode(const std::string& bytes) const {
    // Raw streams are read as little-endian 16-bit pairs, so bytes 0x34 0x12 give 0x1234, and an
    // odd last byte is dropped. Other types are written to a file named with the type as its
    // extension and read back. That file is made only after the folder check, so it does not count
    // as an added file.
    const std::string type = GetParam().streamType;
    if (type == "raw") {
      std::vector<int16_t> samples(bytes.size() / 2);
      for (size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<uint8_t>(bytes[2 * i]);
        const auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
      }
      return samples;
    }
    const std::filesystem::path file = work() / ("captured." + type);
    std::ofstream(file, std::ios::binary) << bytes;
    return host::ReadAudioFile(file).samples;
  }

  std::vector<int16_t> expected_;
};

TEST_P(HostOutputPaths, WritesWhereTheNameLeadsAndKeepsWhatItIs) {
  const OutputPathCase& row = GetParam();
  const std::filesystem::path out = work() / "out.wav";
  std::filesystem::path given = out;
  switch (row.destination) {
    case Destination::kStandardOutput:
      given = "-";
      break;
    case Destination::kCharacterDevice:
      // Making a device node needs privilege, so the row is skipped where mknod fails.
      if (::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node: " << std::strerror(errno);
      }
      break;
    case Destination::kFifo:
      ASSERT_EQ(::mkfifo(out.c_str(), 0644), 0);
      break;
    case Destination::kSymbolicLink:
      // The link is relative, so it resolves inside the work folder. The target exists with junk
      // before the run and must hold the output after.
      std::ofstream(work() / "target.wav") << "old";
      std::filesystem::create_symlink("target.wav", work() / "link.wav");
      given = work() / "link.wav";
      break;
    case Destination::kExisting0640:
      std::ofstream(out) << "old";
      ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
      break;
    case Destination::kReadOnly:
      std::ofstream(out) << "old";
      ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
      break;
    case Destination::kOtherUsersFile:
      if (::geteuid() != 0) GTEST_SKIP() << "only root writes another user's file";
      std::ofstream(out) << "old";
      ASSERT_EQ(::chown(out.c_str(), kOtherUser, kOtherUser), 0);
      break;
    case Destination::kLongNameExisting:
      std::ofstream(work() / kLongName) << "old";
      // Both long-name rows give the host the same path; only kLongNameExisting puts a file there
      // first.
      [[fallthrough]];
    case Destination::kLongName:
      given = work() / kLongName;
      break;
  }
  // Taken after the setup, so the files this row made are part of the list, and the run may add or
  // remove none of them.
  const auto filesBefore = WorkFiles();
  std::vector<std::string> args = {"process", At("in.wav"), given.string(), "--quiet"};
  args.insert(args.end(), row.options.begin(), row.options.end());

  std::unique_ptr<FifoReader> fifo;
  // The reader opens the FIFO before the host does, so the host's open for writing finds a reader
  // and does not block. Stop runs after Run returns, once the writer has exited, as Stop requires.
  if (row.destination == Destination::kFifo) fifo = std::make_unique<FifoReader>(out);
  const HostRun run = Run(args);
  const std::string fromFifo = fifo ? fifo->Stop() : "";

  ASSERT_EQ(run.exitStatus, row.exitStatus) << run.err;
  std::set<std::string> filesAfter = WorkFiles();
  // A new long-named OUT is the one file this row expects the run to add. In kLongNameExisting it
  // is already in filesBefore.
  if (row.destination == Destination::kLongName) filesAfter.erase(kLongName);
  EXPECT_EQ(filesAfter, filesBefore) << "nothing else added or removed";
  switch (row.destination) {
    case Destination::kStandardOutput:
      EXPECT_EQ(Decode(run.out), expected_);
      break;
    case Destination::kCharacterDevice:
      EXPECT_TRUE(S_ISCHR(Mode(out)));
      // Writing into the device must produce nothing at all on standard error, not even a warning.
      EXPECT_EQ(run.err, "");
      break;
    case Destination::kFifo:
      EXPECT_TRUE(S_ISFIFO(Mode(out)));
      EXPECT_EQ(Decode(fromFifo), expected_);
      break;
    case Destination::kSymbolicLink:
      EXPECT_TRUE(S_ISLNK(Mode(work() / "link.wav")));
      EXPECT_EQ(host::ReadAudioFile(work() / "target.wav").samples, expected_);
      break;
    case Destination::kExisting0640:
      EXPECT_EQ(Mode(out) & 07777, 0640u);
      EXPECT_EQ(host::ReadAudioFile(out).samples, expected_);
      break;
    case Destination::kReadOnly:
      EXPECT_EQ(Mode(out) & 07777, 0444u);
      // Without --force, the 0444 file must keep its old text, and the error must name both the
      // cause and the option. With --force, the content is replaced while the mode stays 0444.
      if (row.exitStatus == 0) {
        EXPECT_EQ(host::ReadAudioFile(out).samples, expected_);
      } else {
        EXPECT_EQ(FileText(out), "old");
        EXPECT_NE(run.err.find("read-only"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
      }
      break;
    case Destination::kLongName:
    case Destination::kLongNameExisting:
      EXPECT_EQ(host::ReadAudioFile(given).samples, expected_);
      break;
    // stat follows the path to the replaced file, whose owner, group and mode must be those the
    // file had before root's run.
    case Destination::kOtherUsersFile: {
      struct stat info {};
      ASSERT_EQ(::stat(out.c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, kOtherUser);
      EXPECT_EQ(info.st_gid, kOtherUser);
      EXPECT_EQ(info.st_mode & 07777, 0644u);
      EXPECT_EQ(host::ReadAudioFile(out).samples, expected_);
      break;
    }
  }
}

// Rows expecting status 1 are refusals. streamType defaults to "wav" for the rows that do not set
// it.
const OutputPathCase kOutputPathCases[] = {
    {"StandardOutputWav", Destination::kStandardOutput, {}, 0},
    {"StandardOutputAu", Destination::kStandardOutput, {"--output-type", "au"}, 0, "au"},
    {"StandardOutputRaw", Destination::kStandardOutput, {"--output-type", "raw"}, 0, "raw"},
    {"CharacterDevice", Destination::kCharacterDevice, {}, 0},
    {"Fifo", Destination::kFifo, {}, 0},
    {"FifoAsAu", Destination::kFifo, {"--output-type", "au"}, 0, "au"},
    {"SymbolicLink", Destination::kSymbolicLink, {}, 0},
    {"ExistingFileKeepsItsMode", Destination::kExisting0640, {}, 0},
    {"ReadOnlyRefused", Destination::kReadOnly, {}, 1},
    {"ReadOnlyForced", Destination::kReadOnly, {"--force"}, 0},
    {"LongName", Destination::kLongName, {}, 0},
    {"LongNameExisting", Destination::kLongNameExisting, {}, 0},
    {"OtherUsersFileAsRoot", Destination::kOtherUsersFile, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostOutputPaths, ::testing::ValuesIn(kOutputPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The process's umask for one scope; the host inherits it.
class ScopedUmask {
 public:
  // umask returns the previous mask, which the destructor puts back. Copying is deleted, so the
  // mask is restored exactly once.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

using HostOutputMode = HostTest;

// A new OUT is made as any new file is, 0666 less the umask; one that
// replaces a file keeps that file's mode, whatever the umask.
TEST_F(HostOutputMode, ANewFileTakesTheUmaskAReplacedOneKeepsItsMode) {
  // A before of 0 means the row makes no file. Otherwise the expected mode is 0666 less the umask:
  // with umask 027, 0666 & ~027 = 0640.
  constexpr mode_t kNew = 0;  // no file before the run
  struct Case {
    mode_t umask;
    mode_t before;
    mode_t after;
  };
  const Case cases[] = {
      {022, kNew, 0644}, {077, kNew, 0600}, {002, kNew, 0664}, {027, kNew, 0640},
      {077, 0664, 0664}, {000, 0600, 0600}, {022, 0606, 0606},
  };
  WriteClip("in.wav");
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "umask 0" << c.umask << ", mode before 0"
                                    << c.before);
    // Each row writes its own file, so one row's result never becomes the file another row
    // replaces.
    const std::filesystem::path out = work() / ("out-" + std::to_string(row++) + ".wav");
    if (c.before != kNew) {
      std::ofstream(out) << "old";
      ASSERT_EQ(::chmod(out.c_str(), c.before), 0);
    }
    HostRun run;
    {
      // The umask applies only to this run. It is restored before the checks and before the next
      // row creates its old file.
      const ScopedUmask mask(c.umask);
      run = Run({"process", At("in.wav"), out.string(), "--quiet"});
    }
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(Mode(out) & 07777, c.after) << std::oct << (Mode(out) & 07777);
    // Shows an existing file was really replaced and not left alone. For new files it holds
    // trivially.
    EXPECT_NE(FileText(out), "old");
  }
}

using HostStandardStreams = HostTest;

TEST_F(HostStandardStreams, ReadsStandardInput) {
  WriteClip("in.wav");
  ASSERT_EQ(Run({"process", At("in.wav"), At("reference.wav"), "--quiet"}).exitStatus, 0);
  // Here the clip reaches the host as its standard input, with "-" naming IN. The FLAC output must
  // hold the same samples as the reference made from the file by name.
  const HostRun run = Run({"process", "-", At("out.flac"), "--quiet"}, work() / "in.wav");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(host::ReadAudioFile(work() / "out.flac").samples,
            host::ReadAudioFile(work() / "reference.wav").samples);
}

TEST_F(HostStandardStreams, SummaryGoesToStandardErrorWhenTheAudioTakesStandardOutput) {
  WriteClip("in.wav");
  const HostRun run = Run({"process", At("in.wav"), "-"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The WAV must start at the very first byte of standard output. Without --quiet, the summary,
  // which mentions frames, must go to standard error instead.
  EXPECT_EQ(run.out.rfind("RIFF", 0), 0u);
  EXPECT_NE(run.err.find("frames"), std::string::npos) << run.err;
}

TEST_F(HostStandardStreams, OutputTypeWinsOverTheExtension) {
  WriteClip("in.wav");
  ASSERT_EQ(Run({"process", At("in.wav"), At("reference.wav"), "--quiet"}).exitStatus, 0);
  // The type is given in capitals and must still be taken over the .m4a extension; the file must
  // start with the FLAC signature.
  const HostRun run =
      Run({"process", At("in.wav"), At("out.m4a"), "--quiet", "--output-type", "FLAC"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(FileText(work() / "out.m4a").substr(0, 4), "fLaC");
  EXPECT_EQ(host::ReadAudioFile(work() / "out.m4a").samples,
            host::ReadAudioFile(work() / "reference.wav").samples);
}

TEST_F(HostStandardStreams, GenerateWritesStandardOutputAndReportsOnStandardError) {
  const HostRun run = Run({"generate", "impulse", "-", "--seconds", "0.01"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::ofstream(work() / "impulse.wav", std::ios::binary) << run.out;
  // 441 frames is 0.01 seconds at 44100 frames a second; the generator's name must appear in the
  // report on standard error.
  EXPECT_EQ(host::ReadAudioFile(work() / "impulse.wav").format.frames, 441);
  EXPECT_NE(run.err.find("impulse"), std::string::npos) << run.err;
}

// Standard input is a pipe that stays open and silent: the host waits in
// its read until Ctrl-C, which must end the run there.
TEST_F(HostStandardStreams, InterruptionStopsAWaitForStandardInput) {
  const std::filesystem::path fifo = work() / "stdin.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The logs are kept beside the work folder, not in it, so they do not affect the check that no
  // out.wav was made.
  const std::filesystem::path logs = work().parent_path() / "logs-stdin";
  // Read and write, so neither this open nor the host's waits for the other.
  const int feed = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(feed, 0);
  const pid_t host = StartHost({"process", "-", At("out.wav")}, logs, fifo);
  // Polls the kernel's wait channel until the host sleeps in pipe_read, for at most 400 × 5 ms = 2
  // s. After that, SIGINT is sent whatever the host is doing.
  const std::filesystem::path wchan = "/proc/" + std::to_string(host) + "/wchan";
  for (int tries = 0; tries < 400 && FileText(wchan).find("pipe_read") == std::string::npos;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(::kill(host, SIGINT), 0);
  int status = 0;
  pid_t ended = 0;
  // waitpid with WNOHANG returns 0 while the host still runs; ended stays 0 if it outlives the 2
  // s.
  for (int tries = 0; tries < 400 && (ended = ::waitpid(host, &status, WNOHANG)) == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(feed);
  // Kills and reaps a host that ignored the interrupt, so no process outlives the test.
  if (ended == 0) {
    ::kill(host, SIGKILL);
    ::waitpid(host, &status, 0);
    FAIL() << "still waiting for standard input after Ctrl-C";
  }
  ASSERT_TRUE(WIFEXITED(status));
  // The host must exit normally with 128 + SIGINT rather than die of the signal, say it was
  // interrupted, and make no OUT.
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_NE(FileText(logs / "stderr").find("interrupted"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(work() / "out.wav"));
}

TEST_F(HostStandardStreams, RefusesATypeThatMustSeekOnAStream) {
  WriteClip("in.wav");
  const std::filesystem::path fifo = work() / "out.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Read and write, so the host's open does not wait for a reader.
  const int drain = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(drain, 0);
  const HostRun run = Run({"process", At("in.wav"), fifo.string(), "--output-type", "flac"});
  ::close(drain);
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_NE(run.err.find("--output-type"), std::string::npos) << run.err;
}

// A file system too small for the output, made by the test: a tmpfs of its
// own where it may mount one, else a file size limit on the host (with
// SIGXFSZ ignored, so writes fail as on a full disk). Room for a quarter of
// the output fails its writes; room for all but its last page fails only
// what the encoder writes as the file is closed.
struct FullDiskCase {
  // The output type under test, and whether the room is nearly all of the output or a quarter of
  // it.
  const char* type;
  bool allButTheEnd;
};

void PrintTo(const FullDiskCase& row, std::ostream* out) {
  *out << row.type << (row.allButTheEnd ? " all but the end" : " a fraction");
}

class HostFullDisk : public HostTest, public ::testing::WithParamInterface<FullDiskCase> {
 protected:
  static constexpr rlim_t kPageBytes = 4096;

  void TearDown() override {
    // A lazy unmount, so the tmpfs is released even if something still holds it.
    if (mounted_) ::umount2(small_.c_str(), MNT_DETACH);
  }

  // A folder with room for `bytes` (whole pages, on a tmpfs), or nothing
  // when there can be no such folder; then the host's files are limited.
  void MakeRoom(rlim_t bytes) {
    // small_ lies outside the work folder. The tmpfs size is given in bytes, and mounting needs
    // privilege: without it mounted_ stays false, and room_ becomes the file size limit.
    small_ = work().parent_path() / "small";
    std::filesystem::create_directories(small_);
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", small_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    room_ = bytes;
  }

  HostRun RunWithoutRoom(const std::vector<std::string>& args) {
    // A mounted tmpfs limits the space by itself. Otherwise the soft limit is set to room_ and the
    // hard limit is kept. SIGXFSZ is ignored before the limit is set and restored only after it is
    // lifted, so the limit never meets the default action, which would end the process.
    if (mounted_) return Run(args);
    struct rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    const struct rlimit limit = {room_, previous.rlim_max};
    struct sigaction ignore {}, previousAction {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousAction);  // inherited across exec
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const HostRun run = Run(args);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);
    return run;
  }

  std::filesystem::path small_;
  rlim_t room_ = 0;
  bool mounted_ = false;
};

TEST_P(HostFullDisk, FailsAndLeavesNoOutput) {
  const FullDiskCase& row = GetParam();
  WriteClip("in.wav", 2, 20.0);
  const std::string name = std::string("out.") + row.type;
  const HostRun whole = Run({"process", At("in.wav"), At(name), "--quiet"});
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  const auto size = static_cast<rlim_t>(std::filesystem::file_size(work() / name));
  // Rounds down to whole pages, at least one. For a 100000-byte output, a quarter gives 25000 /
  // 4096 = 6 pages, 24576 bytes; all but the end gives 99999 / 4096 = 24 pages, 98304 bytes.
  const rlim_t room = std::max(kPageBytes, (row.allButTheEnd ? size - 1 : size / 4) /
                                               kPageBytes * kPageBytes);
  MakeRoom(room);
  const std::filesystem::path out = small_ / name;

  const HostRun run = RunWithoutRoom({"process", At("in.wav"), out.string(), "--quiet"});

  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  // The failure must be one line naming OUT, and small_ must be empty: no partial output and no
  // temporary file is left.
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_NE(lines[0].find(out.string()), std::string::npos) << lines[0];
  EXPECT_TRUE(std::filesystem::is_empty(small_)) << "something was left in " << small_;
}

// Only the streaming encoders have an all-but-the-end row.
const FullDiskCase kFullDiskCases[] = {
    {"wav", false}, {"aiff", false}, {"caf", false},  {"w64", false},
    {"au", false},  {"flac", false}, {"ogg", false},  {"mp3", false},
    {"opus", false}, {"wav", true},  {"flac", true},  {"ogg", true},
    {"mp3", true},  {"opus", true},
};

INSTANTIATE_TEST_SUITE_P(Types, HostFullDisk, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& info) {
                           return std::string(info.param.type) +
                                  (info.param.allButTheEnd ? "AllButTheEnd" : "Fraction");
                         });

// An input with no frames gives a file of the type that reads back empty,
// or, where the type cannot be empty, a failure and no file.
struct EmptyInputCase {
  const char* type;
  bool canBeEmpty;
};

void PrintTo(const EmptyInputCase& row, std::ostream* out) { *out << row.type; }

class HostEmptyInput : public HostTest, public ::testing::WithParamInterface<EmptyInputCase> {};

TEST_P(HostEmptyInput, GivesAnEmptyFileThatReadsBackOrNone) {
  const EmptyInputCase& row = GetParam();
  host::AudioData nothing;
  // Zero frames and two channels, the two fields checked after the run.
  nothing.format = {0, 44100, 2};
  host::WriteAudioFile(work() / "empty.wav", nothing);
  const std::string name = std::string("out.") + row.type;

  const HostRun run = Run({"process", At("empty.wav"), At(name), "--quiet"});

  // Types that can be empty must read back with the two channels and no samples. The others must
  // fail on one line naming OUT and leave no file.
  if (row.canBeEmpty) {
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const host::AudioData out = host::ReadAudioFile(work() / name);
    EXPECT_EQ(out.format.channels, 2);
    EXPECT_TRUE(out.samples.empty());
  } else {
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(work() / name));
  }
}

INSTANTIATE_TEST_SUITE_P(Types, HostEmptyInput,
                         ::testing::Values(EmptyInputCase{"wav", true},
                                           EmptyInputCase{"flac", true},
                                           EmptyInputCase{"ogg", true},
                                           EmptyInputCase{"aiff", true},
                                           EmptyInputCase{"opus", false},
                                           EmptyInputCase{"mp3", false}),
                         [](const auto& info) { return std::string(info.param.type); });

// Runs killed with SIGKILL at random moments, which no handler sees: what
// they leave is only what the file system keeps of them.
class HostKilled : public HostTest {
 protected:
  // Runs before each test. temporary_ is declared before temporaryFolder_, so the path exists when
  // TMPDIR is set to it, and every host run then keeps its temporary files there.
  HostKilled() : temporary_(work().parent_path() / "tmp") {
    std::filesystem::create_directories(temporary_);
    temporaryFolder_.Set(temporary_.c_str());
  }

  // Lists only the folder's own entries, not those of its subfolders.
  static std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::filesystem::path temporary_;
  ScopedEnvironment temporaryFolder_{"TMPDIR"};
};

TEST_F(HostKilled, LeavesNothingButAtMostOneCompleteOutput) {
  constexpr int kRuns = 20;
  const host::AudioData clip = WriteClip("long.wav", 2, 120.0);
  const std::vector<std::string> args = {"process", At("long.wav"), At("out.wav"), "--quiet",
                                         "--save"};
  // The timed full run bounds the kill moments. Its output is removed, so any out.wav found later
  // comes from a killed run.
  const auto start = std::chrono::steady_clock::now();
  const HostRun whole = Run(args);
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  const auto runTime = std::chrono::steady_clock::now() - start;
  std::filesystem::remove(work() / "out.wav");

  // A fixed seed, so every run of this test kills at the same moments, drawn evenly between 0 and
  // the measured run time in microseconds.
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int64_t> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count());
  const std::filesystem::path logs = work().parent_path() / "logs-killed";
  for (int run = 0; run < kRuns; ++run) {
    const pid_t host = StartHost(args, logs);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(host, SIGKILL);
    // Reaps the killed host before the next start, so the runs never overlap.
    FinishHost(host, logs);
  }

  std::set<std::string> left = Names(work());
  left.erase("long.wav");
  // erase returns 1 only when out.wav exists. If it does, it must hold every frame of the clip,
  // never a part.
  if (left.erase("out.wav") == 1) {
    EXPECT_EQ(host::ReadAudioFile(work() / "out.wav").format.frames, clip.format.frames);
  }
  // A kill between naming the finished output and renaming it may leave its
  // hidden name; nothing else may stay, and the next run removes that.
  for (const std::string& name : left) {
    // Only the hidden names a finished but unrenamed output may take are allowed to stay.
    EXPECT_TRUE(name.starts_with(".sonquet-") && name.ends_with(".part"))
        << name << " left beside OUT";
  }
  const std::set<std::string> temporaries = Names(temporary_);
  // Nothing may stay in TMPDIR, whatever moment a run was killed.
  EXPECT_TRUE(temporaries.empty())
      << temporaries.size() << " left in TMPDIR, e.g. " << *temporaries.begin();

  // One uninterrupted run must succeed and clear any hidden names left behind, leaving only the
  // clip and OUT.
  ASSERT_EQ(Run(args).exitStatus, 0);
  left = Names(work());
  EXPECT_EQ(left, (std::set<std::string>{"long.wav", "out.wav"}));
}

}  // namespace
}  // namespace sonquet::test
