#pragma once
#include <atomic>
#include <cstdint>

namespace sonquet::settings {

// The four user parameters both effects share. A dialog writes frequency,
// gain and type while audio runs on another thread; each field is an atomic
// read or written whole with relaxed order (a plain aligned store on every
// target), and the process calls read each once per call.
struct SharedParams {
  std::atomic<int32_t> frequency{0};  // Hz
  std::atomic<int32_t> gain{0};       // dB
  std::atomic<double> q{1.0};         // filter Q; also written by the host through the descriptor
  std::atomic<int32_t> type{0};       // FilterType index
};

static_assert(sizeof(std::atomic<double>) == sizeof(double),
              "the host writes q through a plain double pointer");

}  // namespace sonquet::settings
