#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

// What a run tells the user: a progress bar while it works (only when
// stderr is a terminal) and one summary line at the end.

namespace sonquet::host {

// Samples at the ends of the 16-bit range: +32767, -32767 or -32768. More of
// them after filtering than before means the filter clipped.
int64_t CountFullScale(std::span<const int16_t> samples);
// The same at 24 bits: 2^23 - 1, -(2^23 - 1) or -2^23, or beyond them.
int64_t CountFullScale(std::span<const int32_t> samples);

struct RunStats {
  int64_t frames = 0;
  int32_t sampleRate = 0;
  double elapsedSeconds = 0.0;
  // Samples at full scale, or beyond it where the run keeps headroom.
  int64_t inputFullScale = 0;
  int64_t outputFullScale = 0;
  // The output holds floats, whose levels above full scale the run kept:
  // more samples there went past it, but none clipped.
  bool headroom = false;
  int32_t writtenSampleRate = 0;  // OUT's rate, when its type made the run resample
  std::string_view outputType;    // OUT's type, as --output-type names it
  // When the run kept fewer bits than IN has: IN's resolution ("24-bit",
  // "float") and the run's bits; otherwise empty.
  std::string reducedFrom;
  int32_t bits = 16;
};

// "1 frame", "2 frames": a count and its noun, plural unless one.
std::string CountOf(int64_t count, std::string_view noun);

// "44100 frames, 1.000 s of audio, 250.3x real time, 0 samples at full scale",
// and ", resampled to 48000 Hz for opus" when OUT's rate is not the input's,
// ", 24-bit input reduced to 16 bits" when the run kept fewer bits than IN had.
std::string FormatSummary(const RunStats& stats);
// ", resampled to 48000 Hz for opus": what a report adds when OUT's type
// took another rate than the input's.
std::string ResampledNote(int32_t writtenSampleRate, std::string_view outputType);
// The summary line. The output is complete by then, so a reader that has
// gone (a closed pipe) fails nothing: SIGPIPE is ignored from here on and a
// failed write dropped.
void PrintSummary(std::FILE* stream, const RunStats& stats);
// A warning (for Warn) when the output has more full-scale samples than the
// input (in a float output, more at or beyond full scale); otherwise empty.
std::string ClippingWarning(const RunStats& stats);

// Redraws at most a few times a second; finishing erases the bar so the
// summary line starts clean.
class ProgressBar {
 public:
  ProgressBar(bool enabled, int64_t totalFrames, std::string label);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(int64_t framesDone);
  void Finish();

 private:
  bool enabled_;
  int64_t totalFrames_;
  std::string label_;
  std::chrono::steady_clock::time_point lastDraw_{};
  bool drawn_ = false;
};

// True when the progress bar has a terminal to draw on.
bool StderrIsTerminal();

}  // namespace sonquet::host
