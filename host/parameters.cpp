#include "parameters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "host_error.h"
#include "plugin_library.h"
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

template <class T>
std::optional<T> ParseWhole(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return ParseWhole<int32_t>(text);
}

std::optional<double> ParseNumber(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto parsed = ParseWhole<double>(text);
  if (parsed && !std::isfinite(*parsed)) return std::nullopt;
  return parsed;
}

ParsedValue IntegerInRange(std::string_view text, int32_t low, int32_t high, const char* unit) {
  const std::string reason = "must be a whole number of " + std::string(unit) + " from " +
                             std::to_string(low) + " to " + std::to_string(high);
  const auto value = ParseInteger(text);
  if (!value) return {std::nullopt, "'" + std::string(text) + "' " + reason};
  if (*value < low || *value > high) return {std::nullopt, std::string(text) + " is out of range: " + reason};
  return {*value, {}};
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
  if (const auto index = ParseInteger(text)) {
    if (*index >= 0 && *index < static_cast<int32_t>(kTypeNames.size())) return {*index, {}};
  }
  const std::string lower = Lower(text);
  std::string known;
  for (size_t i = 0; i < kTypeNames.size(); ++i) {
    if (lower == kTypeNames[i]) return {static_cast<int32_t>(i), {}};
    known += (known.empty() ? "" : ", ") + std::string(kTypeNames[i]);
  }
  return {std::nullopt, "unknown type '" + std::string(text) + "': use 0..7 or one of " + known};
}

}  // namespace

std::optional<Setting> SettingNamed(std::string_view name) {
  for (const settings::SettingInfo& info : settings::kSettings) {
    if (Lower(name) == Utf16ToUtf8(info.valueName)) return info.setting;
  }
  return std::nullopt;
}

std::string SettingName(Setting setting) {
  return Utf16ToUtf8(settings::kSettings[static_cast<size_t>(setting)].valueName);
}

ParsedValue ParseSettingValue(Setting setting, std::string_view text) {
  switch (setting) {
    case Setting::kFrequency:
      return IntegerInRange(text, kMinFrequencyHz, kMaxFrequencyHz, "Hz");
    case Setting::kGain:
      return IntegerInRange(text, kMinGainDb, kMaxGainDb, "dB");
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
      char text[32];
      std::snprintf(text, sizeof text, "Q %.2f", settings::QFromStored(stored));
      return text;
    }
    case Setting::kType:
      if (stored >= 0 && stored < static_cast<int32_t>(kTypeNames.size())) {
        return std::to_string(stored) + " " + std::string(kTypeNames[static_cast<size_t>(stored)]) +
               ": " + Utf16ToUtf8(ui::kFilterTypeListEntries[static_cast<size_t>(stored)]);
      }
      return std::to_string(stored) + " (no such type: filters to silence)";
  }
  return std::to_string(stored);
}

}  // namespace sonquet::host
