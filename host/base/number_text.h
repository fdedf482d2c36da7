#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Numbers as people type them on a command line: "60", "60.0", "1e3",
// "+2", and "2.5k" for 2500 where a kilo suffix fits.

namespace sonquet::host {

// A decimal number read exactly, digit by digit, so "60.0" and "1e3" are
// whole and "2.0001k" is not, whatever a double would round them to.
struct WholeNumber {
  enum class Kind { kNotANumber, kNotWhole, kWhole };
  Kind kind = Kind::kNotANumber;
  int64_t value = 0;  // when whole; beyond +-kHugeWhole held at it
};
inline constexpr int64_t kHugeWhole = int64_t{1} << 62;

// `text` times 10^`scaleExponent` (3 for a number of kHz).
WholeNumber ReadWholeNumber(std::string_view text, int scaleExponent = 0);

// Like ReadWholeNumber, with an optional trailing k or K for thousands.
WholeNumber ReadWholeWithKilo(std::string_view text);

// A finite decimal number ("0.5", "-1e-3", "+2"); nothing for anything
// else, infinities and NaN included.
std::optional<double> ReadFiniteNumber(std::string_view text);

}  // namespace sonquet::host
