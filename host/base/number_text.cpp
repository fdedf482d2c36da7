#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace sonquet::host {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Past this many digits a whole number is out of every range the host has.
constexpr int kMostWholeDigits = 18;
// An exponent past this is as good as infinite either way.
constexpr int kMostExponent = 10000;

}  // namespace

WholeNumber ReadWholeNumber(std::string_view text, int scaleExponent) {
  using Kind = WholeNumber::Kind;
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

  // The significant digits, without leading zeros, and the power of ten
  // their last digit stands for.
  std::string digits;
  int exponent = scaleExponent;
  size_t digitCount = 0;
  bool afterPoint = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (IsDigit(c)) {
      ++digitCount;
      if (!digits.empty() || c != '0') digits += c;
      if (afterPoint) --exponent;
    } else {
      break;
    }
  }
  if (digitCount == 0) return {};
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      negativeExponent = text[at++] == '-';
    }
    if (at == text.size() || !IsDigit(text[at])) return {};
    int written = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      written = std::min(kMostExponent, written * 10 + (text[at] - '0'));
    }
    exponent += negativeExponent ? -written : written;
  }
  if (at != text.size()) return {};

  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (digits.empty()) return {Kind::kWhole, 0};
  if (exponent < 0) return {Kind::kNotWhole, 0};
  int64_t magnitude = kHugeWhole;
  if (static_cast<int64_t>(digits.size()) + exponent <= kMostWholeDigits) {
    magnitude = 0;
    for (const char c : digits) magnitude = magnitude * 10 + (c - '0');
    for (int i = 0; i < exponent; ++i) magnitude *= 10;
  }
  return {Kind::kWhole, negative ? -magnitude : magnitude};
}

WholeNumber ReadWholeWithKilo(std::string_view text) {
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K')) {
    return ReadWholeNumber(text.substr(0, text.size() - 1), 3);
  }
  return ReadWholeNumber(text);
}

std::optional<double> ReadFiniteNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Only what ReadWholeNumber takes for a number: no "inf", "nan" or hex.
  if (ReadWholeNumber(text).kind == WholeNumber::Kind::kNotANumber) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace sonquet::host
