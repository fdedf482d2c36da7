/*
 * Turns command-line text into the stored integer values of the four filter settings, and stored
 * values back into readable text. ParseSettingValue picks each setting's parser, which returns
 * either a stored value or an error message; StoredFromText turns that message into a usage error
 * naming the option. Frequency is whole Hz, or kHz with a trailing "k"; gain is whole dB; Q is a
 * finite number kept through settings::StoredFromQ; type is an index or a name. DescribeStored
 * goes the other way, for showing settings.
 */
#include "parameters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "host_error.h"
#include "suggestion.h"
#include "utf16_to_utf8.h"
#include "sonquet/ui/filter_type_list.h"

namespace sonquet::host {
namespace {

using settings::Setting;

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The whole text must parse: from_chars stops at the first bad character, so "12abc" fails rather
// than giving 12, and empty text fails too.
template <class T>
std::optional<T> ParseWhole(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  // from_chars takes no leading '+', so it is stripped here to accept "+6"; a '-' is read by
  // from_chars itself.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return ParseWhole<int32_t>(text);
}

std::optional<double> ParseNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto parsed = ParseWhole<double>(text);
  // from_chars reads "inf" and "nan", and both are refused so range checks never see them.
  if (parsed && !std::isfinite(*parsed)) return std::nullopt;
  return parsed;
}

ParsedValue IntegerInRange(std::string_view text, int32_t low, int32_t high, const char* unit,
                           const char* quantity) {
  const std::string reason = "must be a whole number of " + std::string(unit) + " from " +
                             std::to_string(low) + " to " + std::to_string(high);
  const auto value = ParseInteger(text);
  // Text that reads as a number but not as a whole one, such as "2.5", gets its own message saying
  // the setting is whole.
  if (!value && ParseNumber(text)) {
    return {std::nullopt, "'" + std::string(text) + "' is not whole: " + quantity +
                              " is set in whole " + unit + ", from " + std::to_string(low) +
                              " to " + std::to_string(high)};
  }
  if (!value) return {std::nullopt, "'" + std::string(text) + "' " + reason};
  if (*value < low || *value > high) return {std::nullopt, std::string(text) + " is out of range: " + reason};
  return {*value, {}};
}

// "2.5k" as 2500 Hz, as other audio tools take it. The digits are read as
// written, not through a double, so "1.001k" is 1001 and "2.0001k" is not
// whole. Returns nothing when the text is not such a number or not whole.
std::optional<int64_t> WholeHzFromKilohertz(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // A non-digit in either part fails, including a second '.' or an exponent; both parts empty, as
  // in "k" or ".k", fails, but ".5k" reads as 500.
  if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction)) {
    return std::nullopt;
  }
  // Only three decimals count, one Hz each; any later digit must be zero, so "2.5000k" is 2500 but
  // "2.5001k" fails.
  for (size_t i = 3; i < fraction.size(); ++i) {
    if (fraction[i] != '0') return std::nullopt;
  }
  // Past a million kHz is out of range whatever follows.
  constexpr size_t kMostWholeDigits = 6;
  // 2^40 is above any int32 limit, so the caller reports it as out of range without reading digits
  // that could overflow.
  if (whole.size() > kMostWholeDigits) return int64_t{1} << 40;
  int64_t hz = 0;
  for (const char c : whole) hz = hz * 10 + (c - '0');
  hz *= 1000;
  // Trace for "2.5": the whole part gives 2000, then digit 5 times 100 gives 2500; "1.001" gives
  // 1000 + 0 + 0 + 1 = 1001.
  int64_t scale = 100;
  for (size_t i = 0; i < fraction.size() && i < 3; ++i, scale /= 10) {
    hz += (fraction[i] - '0') * scale;
  }
  return hz;
}

ParsedValue ParseFrequency(std::string_view text) {
  // Only a lowercase trailing 'k' selects kHz; "2.5K" goes to the Hz parser and fails as not a
  // number.
  if (text.empty() || text.back() != 'k') {
    return IntegerInRange(text, kMinFrequencyHz, kMaxFrequencyHz, "Hz", "frequency");
  }
  const std::string range =
      " from " + std::to_string(kMinFrequencyHz) + " to " + std::to_string(kMaxFrequencyHz);
  const auto hz = WholeHzFromKilohertz(text.substr(0, text.size() - 1));
  if (!hz) {
    return {std::nullopt, "'" + std::string(text) + "' is not a whole number of Hz: frequency "
                              "is set in whole Hz (or kHz as 2.5k)," + range};
  }
  if (*hz < kMinFrequencyHz || *hz > kMaxFrequencyHz) {
    return {std::nullopt, std::string(text) + " is out of range: frequency must be" + range +
                              " Hz"};
  }
  return {static_cast<int32_t>(*hz), {}};
}

ParsedValue ParseQ(std::string_view text) {
  char bounds[64];
  std::snprintf(bounds, sizeof bounds, "from %g to %g", kMinQ, kMaxQ);
  const auto q = ParseNumber(text);
  if (!q) return {std::nullopt, "'" + std::string(text) + "' must be a number " + bounds};
  if (*q < kMinQ || *q > kMaxQ) {
    return {std::nullopt, std::string(text) + " is out of range: Q must be " + bounds};
  }
  return {settings::StoredFromQ(*q), {}};
}

ParsedValue ParseType(std::string_view text) {
  // A number in range is taken as an index first; an out-of-range one such as "99" falls through
  // to the name match and ends in the unknown-type error.
  if (const auto index = ParseInteger(text)) {
    if (*index >= 0 && *index < static_cast<int32_t>(kTypeNames.size())) return {*index, {}};
  }
  const std::string lower = Lower(text);
  for (size_t i = 0; i < kTypeNames.size(); ++i) {
    if (lower == kTypeNames[i]) return {static_cast<int32_t>(i), {}};
  }
  const std::vector<std::string> names(kTypeNames.begin(), kTypeNames.end());
  return {std::nullopt, "unknown type '" + std::string(text) + "': use " + TypeIndexRange() +
                            " or one of " + TypeNameList() + DidYouMean(text, names)};
}

}  // namespace

std::string RangeText(double low, double high) {
  char text[64];
  std::snprintf(text, sizeof text, "%g..%g", low, high);
  return text;
}

std::string TypeIndexRange() { return RangeText(0, static_cast<double>(kTypeNames.size() - 1)); }

std::string TypeNameList() {
  std::string list;
  for (const std::string_view name : kTypeNames) {
    list += (list.empty() ? "" : ", ") + std::string(name);
  }
  return list;
}

std::optional<Setting> SettingNamed(std::string_view name) {
  for (const settings::SettingInfo& info : settings::kSettings) {
    // Matches the lowercased name against the UTF-8 form of each setting's value name, returning
    // the first match.
    if (Lower(name) == Utf16ToUtf8(info.valueName)) return info.setting;
  }
  return std::nullopt;
}

std::string SettingName(Setting setting) {
  // Indexes kSettings by the enum's value, so the table's order must follow Setting's.
  return Utf16ToUtf8(settings::kSettings[static_cast<size_t>(setting)].valueName);
}

ParsedValue ParseSettingValue(Setting setting, std::string_view text) {
  switch (setting) {
    case Setting::kFrequency:
      return ParseFrequency(text);
    case Setting::kGain:
      return IntegerInRange(text, kMinGainDb, kMaxGainDb, "dB", "gain");
    case Setting::kQ:
      return ParseQ(text);
    case Setting::kType:
      return ParseType(text);
  }
  return {std::nullopt, "unknown setting"};
}

int32_t StoredFromText(Setting setting, std::string_view text, const std::string& what) {
  ParsedValue parsed = ParseSettingValue(setting, text);
  if (!parsed.stored) throw UsageError(what + ": " + parsed.error);
  return *parsed.stored;
}

std::string DescribeStored(Setting setting, int32_t stored) {
  switch (setting) {
    case Setting::kFrequency:
      return std::to_string(stored) + " Hz";
    case Setting::kGain:
      return std::to_string(stored) + " dB";
    case Setting::kQ: {
      const double q = settings::QFromStored(stored);
      char text[96];
      // When DesignQ changes the Q, the text shows both the stored Q and the one the filter is
      // designed with.
      if (dsp::DesignQ(q) == q) {
        std::snprintf(text, sizeof text, "Q %.2f", q);
      } else {
        std::snprintf(text, sizeof text, "Q %.2f (designs as Q %.2f: below %g)", q,
                      dsp::DesignQ(q), kMinQ);
      }
      return text;
    }
    case Setting::kType:
      if (stored >= 0 && stored < static_cast<int32_t>(kTypeNames.size())) {
        return std::to_string(stored) + " " + std::string(kTypeNames[static_cast<size_t>(stored)]) +
               ": " + Utf16ToUtf8(ui::kFilterTypeListEntries[static_cast<size_t>(stored)]);
      }
      // A stored type outside the name table is shown with its number instead of being refused.
      return std::to_string(stored) + " (no such type: filters to silence)";
  }
  return std::to_string(stored);
}

}  // namespace sonquet::host
