// The commands around process: test signals, the module list, the About
// box, the demo, and what an interrupted run leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "host_fixture.h"
#include "scoped_environment.h"
#include "wav_header.h"

namespace sonquet::test {
namespace {

using HostCommands = HostTest;

// Widens each sample to int32_t before std::abs, so -32768 counts as 32768; an empty vector gives
// 0.
int32_t Peak(const std::vector<int16_t>& samples) {
  int32_t peak = 0;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(int32_t{s}));
  return peak;
}

TEST_F(HostCommands, GeneratesEachSignalAsAsked) {
  for (const char* kind : {"sweep", "impulse", "pink", "demo"}) {
    SCOPED_TRACE(kind);
    const std::string out = At(std::string(kind) + ".flac");
    // Each kind is asked for 22050 Hz, one channel, 0.5 s and -6 dBFS, so each file must hold
    // 22050 × 0.5 = 11025 frames.
    const HostRun run = Run({"generate", kind, out, "--rate", "22050", "--channels", "1",
                             "--seconds", "0.5", "--level", "-6"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const host::AudioData data = host::ReadAudioFile(out);
    EXPECT_EQ(data.format.sampleRate, 22050);
    EXPECT_EQ(data.format.channels, 1);
    EXPECT_EQ(data.format.frames, 11025);
    // The peak must match the level: 32767 × 10^(-6/20) ≈ 32767 × 0.50119 ≈ 16422, allowing one
    // step either way for the generator's rounding.
    EXPECT_NEAR(Peak(data.samples), std::lround(32767 * std::pow(10.0, -6.0 / 20.0)), 1);
  }
}

TEST_F(HostCommands, ImpulseIsOneSampleAndNoiseFollowsItsSeed) {
  // At level 0, an impulse is full scale in the first frame and silence after it; the default
  // layout is stereo, so samples 0 and 1 both hold 32767.
  ASSERT_EQ(Run({"generate", "impulse", At("i.wav"), "--seconds", "0.01", "--level", "0"})
                .exitStatus,
            0);
  const host::AudioData impulse = host::ReadAudioFile(work() / "i.wav");
  ASSERT_EQ(impulse.format.channels, 2);
  EXPECT_EQ(impulse.samples[0], 32767);
  EXPECT_EQ(impulse.samples[1], 32767);
  EXPECT_TRUE(std::all_of(impulse.samples.begin() + 2, impulse.samples.end(),
                          [](int16_t s) { return s == 0; }));

  // The same seed must give the same pink noise sample for sample, and seed 8 must give different
  // samples, so the seed alone decides the noise.
  for (const char* name : {"a.wav", "b.wav"}) {
    ASSERT_EQ(Run({"generate", "pink", At(name), "--seconds", "0.1", "--seed", "7"}).exitStatus, 0);
  }
  ASSERT_EQ(Run({"generate", "pink", At("c.wav"), "--seconds", "0.1", "--seed", "8"}).exitStatus,
            0);
  const auto a = host::ReadAudioFile(work() / "a.wav").samples;
  EXPECT_EQ(a, host::ReadAudioFile(work() / "b.wav").samples);
  EXPECT_NE(a, host::ReadAudioFile(work() / "c.wav").samples);
}

TEST_F(HostCommands, ListsModulesAndShowsTheirAboutBoxes) {
  const HostRun list = Run({"list"});
  ASSERT_EQ(list.exitStatus, 0) << list.err;
  const std::vector<std::string> lines = Lines(list.out);
  // The list has one line per module, in index order: the index, two spaces, then the key name,
  // with the display name also on that line.
  ASSERT_EQ(lines.size(), 2u) << list.out;
  EXPECT_NE(lines[0].find("0  bass-boost"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Bass Boost"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("1  variable-filters"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("Variable Filters"), std::string::npos) << lines[1];
  // What each does, and the parameters it uses.
  EXPECT_NE(lines[0].find("low shelf"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("--frequency, --gain"), std::string::npos) << lines[0];
  // Bass Boost's line names only the options it reads, so --q must be absent from it.
  EXPECT_EQ(lines[0].find("--q"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("eight responses"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("--type, --frequency, --gain, --q"), std::string::npos) << lines[1];

  // The box is the command's output; without a terminal, one line.
  const HostRun boost = Run({"about", "bass-boost"});
  ASSERT_EQ(boost.exitStatus, 0) << boost.err;
  EXPECT_NE(boost.out.find("Bass Boost DSP Plugin"), std::string::npos) << boost.out;
  // Output goes to a pipe here, not a terminal, so the About box is expected as a single line.
  EXPECT_EQ(Lines(boost.out).size(), 1u) << boost.out;
  EXPECT_EQ(boost.err, "");
  // The About command accepts an index as well as a key name: "1" names Variable Filters.
  const HostRun filters = Run({"about", "1"});
  ASSERT_EQ(filters.exitStatus, 0) << filters.err;
  EXPECT_NE(filters.out.find("Variable Filters DSP Plugin"), std::string::npos) << filters.out;
  EXPECT_EQ(filters.err, "");
  // Neither list nor about may create the settings store.
  EXPECT_FALSE(std::filesystem::exists(store()));
}

// A Variable Filters lowpass at the stored 15 dB is 15 dB louder: the
// option's help has to say so.
TEST_F(HostCommands, ProcessHelpSaysGainAppliesToEveryFilterResponse) {
  const HostRun run = Run({"process", "--help"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("applies it to every response"), std::string::npos) << run.out;
}

TEST_F(HostCommands, VersionNamesTheHostAndTheLibraryInterface) {
  const HostRun run = Run({"--version"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  // The first line is exact: the host name and the build's version macro, with nothing after them.
  EXPECT_EQ(lines[0], "sonquet-host " SONQUET_VERSION);
  EXPECT_NE(lines[1].find(SONQUET_LIBRARY_PATH), std::string::npos) << lines[1];
  // The second line must name the loaded library's path and its interface number.
  EXPECT_NE(lines[1].find("interface 0x00010001"), std::string::npos) << lines[1];
  EXPECT_EQ(run.err, "");
}

// One frame, one channel: counts of one read as such.
TEST_F(HostCommands, CountsOfOneAreSingular) {
  host::AudioData single;
  single.format = {1, 44100, 2};
  single.samples = {1000, -1000};
  host::WriteAudioFile(work() / "one.wav", single);
  const HostRun process = Run({"process", At("one.wav"), At("out.wav")});
  ASSERT_EQ(process.exitStatus, 0) << process.err;
  // rfind with position 0 is a prefix test: the summary must begin with the singular "1 frame, ".
  EXPECT_EQ(process.out.rfind("1 frame, ", 0), 0u) << process.out;

  const HostRun generate = Run({"generate", "impulse", At("mono.wav"), "--channels", "1"});
  ASSERT_EQ(generate.exitStatus, 0) << generate.err;
  // The trailing newline keeps "1 channel" from also matching a longer word such as "channels".
  EXPECT_NE(generate.out.find("44100 Hz, 1 channel\n"), std::string::npos) << generate.out;
  const HostRun stereo = Run({"generate", "impulse", At("stereo.wav")});
  EXPECT_NE(stereo.out.find("44100 Hz, 2 channels\n"), std::string::npos) << stereo.out;
}

TEST_F(HostCommands, DemoRunsTheClipThroughEveryModuleAndKeepsTheSettings) {
  const std::filesystem::path folder = work() / "demo";
  const HostRun run = Run({"demo", "--out-dir", folder.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const host::AudioData clip = host::ReadAudioFile(folder / "demo.wav");
  for (const char* output : {"demo-bass-boost.wav", "demo-variable-filters.wav"}) {
    SCOPED_TRACE(output);
    const host::AudioData processed = host::ReadAudioFile(folder / output);
    // Each processed file keeps the clip's length but must differ from it, so every module
    // actually changed the audio.
    EXPECT_EQ(processed.format.frames, clip.format.frames);
    EXPECT_NE(processed.samples, clip.samples);
    EXPECT_NE(run.out.find((folder / output).string()), std::string::npos) << run.out;
  }
  EXPECT_NE(run.out.find("frames"), std::string::npos) << run.out;
  // Like list and about, the demo keeps its settings without writing the store.
  EXPECT_FALSE(std::filesystem::exists(store()));
}

// In a folder anyone may write (/tmp), the demo's fixed names could be
// traps laid by another user: it writes into a new folder of its own there,
// and says which; what was there stays as it was.
TEST_F(HostCommands, DemoInASharedFolderWritesIntoAFolderOfItsOwn) {
  const std::filesystem::path shared = work() / "shared";
  std::filesystem::create_directories(shared);
  // Mode 01777 is world-writable with the sticky bit, as /tmp is; a foreign file and a directory
  // then take two of the demo's fixed names.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  std::ofstream(shared / "demo.wav") << "laid by someone else";
  std::filesystem::create_directory(shared / "demo-bass-boost.wav");

  const HostRun run = Run({"demo", "--out-dir", shared.string(), "--quiet"});

  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(FileText(shared / "demo.wav"), "laid by someone else");
  std::vector<std::filesystem::path> made;
  for (const auto& entry : std::filesystem::directory_iterator(shared)) {
    if (entry.path().filename().string().starts_with("sonquet-demo-")) made.push_back(entry);
  }
  // Exactly one folder with the sonquet-demo- prefix may appear, and only its owner may use it
  // (0700).
  ASSERT_EQ(made.size(), 1u) << run.out;
  EXPECT_EQ(std::filesystem::status(made[0]).permissions(), std::filesystem::perms::owner_all);
  // The run must print the folder's full path, so the user can find the files.
  EXPECT_NE(run.out.find("a new folder of its own, " + made[0].string() + "\n"),
            std::string::npos)
      << run.out;
  for (const char* output : {"demo.wav", "demo-bass-boost.wav", "demo-variable-filters.wav"}) {
    EXPECT_EQ(host::ReadAudioFile(made[0] / output).format.channels, 2) << output;
  }
}

// A demo that fails leaves no folder of its own behind in TMPDIR.
TEST_F(HostCommands, FailedDemoLeavesNoFolder) {
  const std::filesystem::path temporary = work() / "tmp";
  std::filesystem::create_directories(temporary);
  // TMPDIR points at an empty folder for this run only, so any folder the demo leaves behind would
  // show up there.
  ScopedEnvironment temporaryFolder("TMPDIR", temporary.c_str());
  // A --plugin path that is not a plugin makes the demo fail, expected as exit status 1.
  const HostRun run = Run({"demo", "--plugin", SONQUET_NOT_A_PLUGIN_PATH});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

TEST_F(HostCommands, InterruptedRunLeavesNoOutput) {
  const std::filesystem::path fifo = work() / "in.wav";
  // Reading from a FIFO makes the host block until the test writes, so the test controls when
  // input ends.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path logs = work().parent_path() / "interrupt-logs";
  const pid_t host = StartHost({"process", fifo.string(), At("out.wav"), "--block", "64"}, logs);

  std::ofstream writer(fifo, std::ios::binary);  // opens once the host reads
  // The header claims 2^30 data bytes, but only 64 × 4 × 20 = 5120 bytes follow, which is 20
  // blocks of 64 four-byte stereo frames, so the host stays waiting for more input.
  writer << StereoWavHeader(1u << 30) << std::string(64 * 4 * 20, '\1');
  writer.flush();
  // The host is running once it holds its output open: an unnamed file in
  // the work folder (or a hidden one where the file system has none).
  auto hasPartialOutput = [&] {
    std::error_code error;
    // Scans the host's open descriptors under /proc; read errors go to error, so a process that
    // has already exited just returns false.
    const std::filesystem::path descriptors = "/proc/" + std::to_string(host) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      if (target.starts_with(work().string() + "/") && target != fifo.string()) return true;
    }
    return false;
  };
  // Polls up to 2000 times at 5 ms, about 10 s, before deciding the output never opened.
  for (int tries = 0; tries < 2000 && !hasPartialOutput(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(hasPartialOutput());
  ASSERT_EQ(kill(host, SIGINT), 0);
  writer.close();  // nothing more: writing now could meet a reader already gone

  const HostRun run = FinishHost(host, logs);
  // The expected status follows the shell convention for death by a signal: 128 + SIGINT, which is
  // 130.
  EXPECT_EQ(run.exitStatus, 128 + SIGINT) << run.err;
  EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
  // Only the FIFO may remain: the partial output, named or not, must be gone.
  EXPECT_EQ(WorkFiles(), std::set<std::string>{"in.wav"});
  EXPECT_FALSE(std::filesystem::exists(store()));
}

}  // namespace
}  // namespace sonquet::test
