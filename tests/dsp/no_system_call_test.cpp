// Process calls run on the audio thread and must make no system call. The
// calls run in a child process under strict seccomp, where any system call
// but read, write and exit kills it.
#include <gtest/gtest.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "signals.h"
#include "sonquet/dsp/bass_boost.h"
#include "sonquet/dsp/biquad_state.h"
#include "sonquet/dsp/kernel.h"
#include "sonquet/dsp/variable_filters.h"

namespace sonquet::dsp {
namespace {

// Every call redesigns, over both modules, every type, mono and stereo, 16
// and 24 bits, with passes redone for saturation; returns normally only if
// nothing else ran.
void ProcessWithChangingParameters(std::vector<int16_t>& mono, std::vector<int16_t>& stereo,
                                   std::vector<int32_t>& wideMono,
                                   std::vector<int32_t>& wideStereo) {
  BiquadState state;
  for (int round = 0; round < 20; ++round) {
    const int32_t gain = round % 2 == 0 ? 12 + 2 * round : -6 - round;
    const int32_t rate = round % 3 == 0 ? 48000 : 44100;
    for (int channels = 1; channels <= 2; ++channels) {
      std::vector<int16_t>& buffer = channels == 1 ? mono : stereo;
      const auto frames = static_cast<int32_t>(buffer.size()) / channels;
      std::vector<int32_t>& wide = channels == 1 ? wideMono : wideStereo;
      BassBoostProcess(state, {40 + round, gain}, buffer.data(), frames, channels, 16, rate);
      BassBoostProcess24(state, {41 + round, gain}, wide.data(), frames, channels, rate);
      for (int32_t type = -1; type <= 8; ++type) {
        const VariableFiltersParams params{300 + 41 * round, gain, type, 0.05 + 0.2 * round};
        VariableFiltersProcess(state, params, buffer.data(), frames, channels, 16, rate);
        const VariableFiltersParams wideParams{301 + 41 * round, gain, type, 0.05 + 0.2 * round};
        VariableFiltersProcess24(state, wideParams, wide.data(), frames, channels, rate);
      }
    }
  }
}

TEST(NoSystemCall, ProcessMakesNone) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's runtime does not survive strict seccomp in a child";
#endif
  std::vector<int16_t> mono = test::Noise(2 * kBlockFrames + 5, 1);
  std::vector<int16_t> stereo = test::Noise(2 * (kBlockFrames + 9), 2);
  std::vector<int32_t> wideMono = test::Noise24(2 * kBlockFrames + 5, 1, 1 << 23);
  std::vector<int32_t> wideStereo = test::Noise24(2 * (kBlockFrames + 9), 2, 1 << 23);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT) != 0) syscall(SYS_exit, 2);
    ProcessWithChangingParameters(mono, stereo, wideMono, wideStereo);
    syscall(SYS_exit, 0);  // exit_group, what _exit uses, is not allowed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status)
                                    << ": process made a system call";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sonquet::dsp
