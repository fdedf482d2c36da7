#include "store/parameters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/host_error.h"
#include "base/number_text.h"
#include "base/suggestion.h"
#include "base/utf16_to_utf8.h"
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

// A whole number of `unit` from `low` to `high`, read as `number`.
ParsedValue WholeInRange(std::string_view text, const WholeNumber& number, int32_t low,
                         int32_t high, const char* unit, const char* quantity,
                         const char* example = "") {
  const std::string range = " from " + std::to_string(low) + " to " + std::to_string(high);
  switch (number.kind) {
    case WholeNumber::Kind::kNotANumber:
      return {std::nullopt,
              "'" + std::string(text) + "' must be a whole number of " + unit + range};
    case WholeNumber::Kind::kNotWhole:
      return {std::nullopt, "'" + std::string(text) + "' is not whole: " + quantity +
                                " is set in whole " + unit + example + "," + range};
    case WholeNumber::Kind::kWhole:
      break;
  }
  if (number.value < low || number.value > high) {
    return {std::nullopt, std::string(text) + " is out of range: must be a whole number of " +
                              unit + range};
  }
  return {static_cast<int32_t>(number.value), {}};
}

ParsedValue ParseFrequency(std::string_view text) {
  return WholeInRange(text, ReadWholeWithKilo(text), kMinFrequencyHz, kMaxFrequencyHz, "Hz",
                      "frequency", " (2.5k for 2500)");
}

ParsedValue ParseQ(std::string_view text) {
  char bounds[64];
  std::snprintf(bounds, sizeof bounds, "from %g to %g", kMinQ, kMaxQ);
  const auto q = ReadFiniteNumber(text);
  if (!q) return {std::nullopt, "'" + std::string(text) + "' must be a number " + bounds};
  if (*q < kMinQ || *q > kMaxQ) {
    return {std::nullopt, std::string(text) + " is out of range: Q must be " + bounds};
  }
  return {settings::StoredFromQ(*q), {}};
}

ParsedValue ParseType(std::string_view text) {
  if (const WholeNumber index = ReadWholeNumber(text); index.kind == WholeNumber::Kind::kWhole) {
    if (index.value >= 0 && index.value < static_cast<int64_t>(kTypeNames.size())) {
      return {static_cast<int32_t>(index.value), {}};
    }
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
  std::snprintf(text, sizeof text, "%.10g..%.10g", low, high);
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
      return ParseFrequency(text);
    case Setting::kGain:
      return WholeInRange(text, ReadWholeNumber(text), kMinGainDb, kMaxGainDb, "dB", "gain");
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
      return std::to_string(stored) + " (no such type: filters to silence)";
  }
  return std::to_string(stored);
}

}  // namespace sonquet::host
