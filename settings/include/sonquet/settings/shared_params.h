#pragma once
#include <atomic>
#include <cstdint>

namespace sonquet::settings {

// The four user parameters both effects share. A dialog writes frequency,
// gain and type while audio runs on another thread; each field is an atomic
// read or written whole with relaxed order (a plain aligned store on every
// target), and the process calls read each once per call.
struct SharedParams {
  // What each holds before any init loads it (settings_table.h checks its
  // rows against these).
  static constexpr int32_t kInitialFrequency = 0;
  static constexpr int32_t kInitialGain = 0;
  static constexpr double kInitialQ = 1.0;
  static constexpr int32_t kInitialType = 0;

  std::atomic<int32_t> frequency{kInitialFrequency};  // Hz
  std::atomic<int32_t> gain{kInitialGain};            // dB
  std::atomic<double> q{kInitialQ};  // filter Q; also written by the host through the descriptor
  std::atomic<int32_t> type{kInitialType};  // FilterType index
};

static_assert(sizeof(std::atomic<double>) == sizeof(double),
              "the host writes q through a plain double pointer");

}  // namespace sonquet::settings
