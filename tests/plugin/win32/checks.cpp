/*
 * Turns values into text for failure lines and counts checks for the phase. Checks::Equal in the
 * header calls Describe on both sides and passes the line to Fail. Fail prints it under the phase
 * name, and PrintSummary prints the totals.
 */
#include "checks.h"

#include <cinttypes>
#include <cstdio>

namespace sonquet::hosttest {

std::string Describe(int64_t value) { return std::to_string(value); }

std::string Describe(double value) {
  char text[32];
  // %.17g prints enough digits to tell any two distinct doubles apart.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string Describe(uint64_t value) {
  char text[24];
  // Always prints 16 zero-padded hex digits, and 24 chars fit "0x", the digits and the terminator.
  std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
  return text;
}

std::string Describe(std::u16string_view text) {
  // Quoted, with anything outside printable ASCII escaped.
  std::string out = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out + "\"";
}

namespace {

template <class T>
std::string DescribeList(const std::vector<T>& values, std::size_t limit) {
  std::string out = "{";
  for (std::size_t i = 0; i < values.size() && i < limit; ++i) {
    if (i != 0) out += ", ";
    out += std::to_string(values[i]);
  }
  // With 20 samples and a limit of 12, the first 12 are printed followed by ", ... (20)".
  if (values.size() > limit) out += ", ... (" + std::to_string(values.size()) + ")";
  return out + "}";
}

}  // namespace

std::string Describe(const std::vector<int16_t>& samples) { return DescribeList(samples, 12); }
std::string Describe(const std::vector<uint8_t>& bytes) { return DescribeList(bytes, 16); }

bool Checks::That(bool ok, std::string_view what) {
  if (!ok) return Fail(what);
  ++passed_;
  return true;
}

bool Checks::Fail(std::string_view message) {
  ++failed_;
  std::printf("FAIL %s: %.*s\n", phase_.c_str(), static_cast<int>(message.size()), message.data());
  // Each failure is flushed at once, so its line is already out if the process ends abruptly
  // afterwards.
  std::fflush(stdout);
  return false;
}

void Checks::PrintSummary() const {
  std::printf("%d passed, %d failed\n", passed_, failed_);
  std::fflush(stdout);
}

}  // namespace sonquet::hosttest
