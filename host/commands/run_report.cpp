/*
 * Counts full-scale samples in 16- and 24-bit buffers, builds the one-line summary from RunStats,
 * compares output against input full-scale counts for a clipping warning, and draws a progress bar
 * on stderr. FormatSummary builds its line from CountOf and ResampledNote, and PrintSummary writes
 * that line with SIGPIPE ignored. ProgressBar remembers when it last drew and whether a bar is on
 * screen, so Update can limit redraws and Finish erases only a bar that was drawn. The destructor
 * calls Finish, so the bar is erased even when a run unwinds through an exception.
 */
#include "commands/run_report.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace sonquet::host {
namespace {

// Update prints at most this many characters of its '#' string and pads the rest with spaces.
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

int64_t CountFullScale(std::span<const int16_t> samples) {
  // s + 32766 taken as unsigned 16 bits is 65533..65535 exactly for 32767,
  // -32768 and -32767. Counted in runs of a fixed length into a 16-bit
  // counter, so that the loop compiles to 16-bit vector compares at -O2
  // (docs/performance.md).
  constexpr auto kFullScale = [](int16_t s) {
    // Worked case: 32767 + 32766 = 65533 and -32768 (32768 unsigned) + 32766 = 65534 both count,
    // while 32766 gives 65532 and does not.
    return static_cast<uint16_t>(static_cast<uint16_t>(s) + 32766U) >= 65533U;
  };
  constexpr size_t kRun = 256;  // a run's count fits in 16 bits
  const int16_t* sample = samples.data();
  const size_t size = samples.size();
  int64_t count = 0;
  size_t i = 0;
  for (; i + kRun <= size; i += kRun) {
    // A run adds at most 256 to this 16-bit counter, so it cannot wrap before it is moved into the
    // 64-bit count.
    uint16_t run = 0;
    for (size_t j = 0; j < kRun; ++j) run = static_cast<uint16_t>(run + kFullScale(sample[i + j]));
    count += run;
  }
  // The tail of fewer than kRun samples is counted one sample at a time.
  for (; i < size; ++i) count += kFullScale(sample[i]);
  return count;
}

int64_t CountFullScale(std::span<const int32_t> samples) {
  // Values past ±(2^23 - 1), as headroom buffers hold, count too, and -2^23 falls under the <=
  // test.
  constexpr int32_t kFullScale = (1 << 23) - 1;
  return std::count_if(samples.begin(), samples.end(),
                       [](int32_t s) { return s >= kFullScale || s <= -kFullScale; });
}

std::string CountOf(int64_t count, std::string_view noun) {
  // A count of 0 is plural as well: CountOf(0, "frame") gives "0 frames".
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string ResampledNote(int32_t writtenSampleRate, std::string_view outputType) {
  return ", resampled to " + std::to_string(writtenSampleRate) + " Hz for " +
         std::string(outputType);
}

std::string FormatSummary(const RunStats& stats) {
  // A zero sample rate gives 0 s of audio rather than a division by zero.
  const double audioSeconds =
      stats.sampleRate > 0 ? static_cast<double>(stats.frames) / stats.sampleRate : 0.0;
  char speed[32];
  // Worked case: 44100 frames at 44100 Hz done in 0.004 s prints "250.0x real time". An elapsed
  // time of zero would divide by zero, so it prints the fixed phrase instead.
  if (stats.elapsedSeconds > 0.0) {
    std::snprintf(speed, sizeof speed, "%.1fx real time", audioSeconds / stats.elapsedSeconds);
  } else {
    std::snprintf(speed, sizeof speed, "too fast to time");
  }
  char line[256];
  std::snprintf(line, sizeof line, "%s, %.3f s of audio, %s, %s at full scale",
                CountOf(stats.frames, "frame").c_str(), audioSeconds, speed,
                CountOf(stats.outputFullScale, "sample").c_str());
  std::string summary = line;
  // A writtenSampleRate of 0, or one equal to the input's rate, adds no resampling note.
  if (stats.writtenSampleRate != 0 && stats.writtenSampleRate != stats.sampleRate) {
    summary += ResampledNote(stats.writtenSampleRate, stats.outputType);
  }
  if (!stats.reducedFrom.empty()) {
    summary += ", " + stats.reducedFrom + " input reduced to " + std::to_string(stats.bits) +
               " bits";
  }
  return summary;
}

void PrintSummary(std::FILE* stream, const RunStats& stats) {
  std::signal(SIGPIPE, SIG_IGN);
  std::fprintf(stream, "%s\n", FormatSummary(stats).c_str());
  std::fflush(stream);
  // Clears the error a failed write left on the stream, so that later checks of the stream do not
  // see it.
  std::clearerr(stream);
}

std::string ClippingWarning(const RunStats& stats) {
  // No warning when the output has as many full-scale samples as the input, or fewer.
  if (stats.outputFullScale <= stats.inputFullScale) return {};
  if (stats.headroom) {
    return "the output goes beyond full scale: " + std::to_string(stats.outputFullScale) +
           " samples at or above it, the input had " + std::to_string(stats.inputFullScale) +
           "; the float output keeps them, but they clip where it is played or converted to "
           "integers; lower the gain";
  }
  return "the output clipped: " + std::to_string(stats.outputFullScale) +
         " samples at full scale, the input had " + std::to_string(stats.inputFullScale) +
         "; lower the gain";
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressBar::ProgressBar(bool enabled, int64_t totalFrames, std::string label)
    : enabled_(enabled && totalFrames > 0), totalFrames_(totalFrames), label_(std::move(label)) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(int64_t framesDone) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first call always draws; later calls draw only once kRedrawInterval has passed.
  if (drawn_ && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  drawn_ = true;
  // Worked case: 2048 of 4096 frames gives a fraction of 0.5, so 15 '#' characters, 15 spaces and
  // " 50%". A framesDone above the total is clamped to 1.0.
  const double fraction =
      std::clamp(static_cast<double>(framesDone) / static_cast<double>(totalFrames_), 0.0, 1.0);
  const int filled = static_cast<int>(fraction * kBarWidth);
  // The leading \r returns to the start of the line, so each draw overwrites the one before.
  std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", label_.c_str(), filled,
               "##############################", kBarWidth - filled, "",
               static_cast<int>(fraction * 100.0));
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  if (!enabled_ || !drawn_) return;
  std::fputs("\r\033[K", stderr);  // erase the bar's line
  std::fflush(stderr);
  // Cleared so that the destructor's Finish, after an explicit call, writes nothing more.
  drawn_ = false;
}

}  // namespace sonquet::host
