#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Float samples that probe a conversion to PCM, and the integers it must
// give them.

namespace sonquet::test {

// The conversion as it was first written, on nearbyint under the default
// rounding mode: x x 2^(bits - 1) to nearest, halves to even, clamped; NaN
// gives 0.
template <int kBits>
int32_t NearbyintPcm(double sample) {
  constexpr double kFullScale = static_cast<double>(int32_t{1} << (kBits - 1));
  if (std::isnan(sample)) return 0;
  const double scaled = std::nearbyint(sample * kFullScale);
  if (scaled >= kFullScale - 1) return static_cast<int32_t>(kFullScale - 1);
  if (scaled <= -kFullScale) return static_cast<int32_t>(-kFullScale);
  return static_cast<int32_t>(scaled);
}

// The same for a float chain, which keeps levels above full scale: held
// within +-2^27 at 24-bit scale (+24 dBFS) rather than full scale.
inline int32_t NearbyintPcm24WithHeadroom(double sample) {
  constexpr double kLimit = 134217728.0;  // 2^27
  if (std::isnan(sample)) return 0;
  const double scaled = std::nearbyint(sample * 8388608.0);
  return static_cast<int32_t>(scaled > kLimit ? kLimit : scaled < -kLimit ? -kLimit : scaled);
}

// Every kind of float a host may hand over: zeros, denormals, the halves
// of 16- and 24-bit samples and their neighbours, the ends of the range and
// beyond, infinities, NaNs, and a stride through every bit pattern.
inline std::vector<float> AwkwardFloats() {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> values = {0.0f, -0.0f, kInf, -kInf, kNaN, -kNaN,
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::lowest(), 1.0f, -1.0f, 2.0f, -2.0f,
                               16.0f, -16.0f, 17.0f, -17.0f, 3.999f, -11.5f};
  const auto withNeighbours = [&](float value) {
    values.insert(values.end(), {value, std::nextafter(value, kInf), std::nextafter(value, -kInf)});
  };
  for (int32_t half = -65540; half <= 65540; ++half) {
    withNeighbours(static_cast<float>(half) / 65536.0f);  // k / 2 x 2^-15
  }
  // k / 2 x 2^-23 about zero and about full scale, where the last halves lie.
  constexpr int32_t kTop = 1 << 24;
  for (int32_t half = -4100; half <= 4100; ++half) {
    withNeighbours(static_cast<float>(half) / 16777216.0f);
    withNeighbours(static_cast<float>(kTop - 4100 + half) / 16777216.0f);
    withNeighbours(-static_cast<float>(kTop - 4100 + half) / 16777216.0f);
  }
  for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 65521) {
    values.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits)));
  }
  return values;
}

}  // namespace sonquet::test
