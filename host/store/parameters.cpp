/*
 * Turns command-line text for the four settings into the integers the store holds, and turns
 * stored integers back into text for display. Each parser returns a ParsedValue holding either a
 * stored value or an error message that names the accepted range or names. StoredFromText turns
 * such an error into a UsageError, and the listing helpers build the range and name texts from the
 * settings and filter-type tables.
 */
#include "store/parameters.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/host_error.h"
#include "base/number_text.h"
#include "base/suggestion.h"
#include "base/utf16_to_utf8.h"

namespace sonquet::host {
namespace {

using settings::Setting;

// Each byte goes through unsigned char, since tolower on a negative char is undefined.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A whole number in `setting`'s range, read as `number`.
ParsedValue WholeInRange(std::string_view text, const WholeNumber& number, Setting setting,
                         const char* quantity, const char* example = "") {
  // The range text is built up front because all three failure messages carry it.
  const int32_t low = settings::LowestWhole(setting);
  const int32_t high = settings::HighestWhole(setting);
  const std::string unit = settings::Info(setting).unit;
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
  // Checked before the cast to int32_t, so a value outside the range is refused rather than
  // narrowed.
  if (number.value < low || number.value > high) {
    return {std::nullopt, std::string(text) + " is out of range: must be a whole number of " +
                              unit + range};
  }
  return {static_cast<int32_t>(number.value), {}};
}

ParsedValue ParseFrequency(std::string_view text) {
  return WholeInRange(text, ReadWholeWithKilo(text), Setting::kFrequency, "frequency",
                      " (2.5k for 2500)");
}

ParsedValue ParseQ(std::string_view text) {
  const settings::SettingInfo& range = settings::Info(Setting::kQ);
  char bounds[64];
  std::snprintf(bounds, sizeof bounds, "from %g to %g", range.lowest, range.highest);
  // Q is a real number: it is range-checked as read, then StoredFromQ converts it to the stored
  // integer.
  const auto q = ReadFiniteNumber(text);
  if (!q) return {std::nullopt, "'" + std::string(text) + "' must be a number " + bounds};
  if (*q < range.lowest || *q > range.highest) {
    return {std::nullopt, std::string(text) + " is out of range: Q must be " + bounds};
  }
  return {settings::StoredFromQ(*q), {}};
}

ParsedValue ParseType(std::string_view text) {
  const auto& types = settings::kFilterTypes;
  // A whole number counts as an index only within the table. Otherwise, for example an index one
  // past the last type, the text falls through to the name match and, unless it equals a slug, to
  // the unknown-type error.
  if (const WholeNumber index = ReadWholeNumber(text); index.kind == WholeNumber::Kind::kWhole) {
    if (index.value >= 0 && index.value < static_cast<int64_t>(types.size())) {
      return {static_cast<int32_t>(index.value), {}};
    }
  }
  // The lowered text must equal a slug exactly; the slugs collected on the way give DidYouMean its
  // candidates.
  const std::string lower = Lower(text);
  std::vector<std::string> names;
  for (size_t i = 0; i < types.size(); ++i) {
    if (lower == types[i].slug) return {static_cast<int32_t>(i), {}};
    names.emplace_back(types[i].slug);
  }
  return {std::nullopt, "unknown type '" + std::string(text) + "': use " + TypeIndexRange() +
                            " or one of " + TypeNameList() + DidYouMean(text, names)};
}

}  // namespace

std::string RangeText(double low, double high) {
  char text[64];
  // %.10g keeps up to ten significant digits and drops trailing zeros, so 0.5 and 10 give
  // "0.5..10".
  std::snprintf(text, sizeof text, "%.10g..%.10g", low, high);
  return text;
}

std::string RangeText(Setting setting) {
  return RangeText(settings::Info(setting).lowest, settings::Info(setting).highest);
}

std::string TypeIndexRange() { return RangeText(Setting::kType); }

std::string TypeNameList() {
  std::string list;
  for (const settings::FilterTypeName& type : settings::kFilterTypes) {
    list += (list.empty() ? "" : ", ") + std::string(type.slug);
  }
  return list;
}

std::string SettingNameList() {
  std::string list;
  for (size_t i = 0; i < settings::kSettings.size(); ++i) {
    const settings::SettingInfo& info = settings::kSettings[i];
    // A unit, else what a bare value is: a type's name or index, Q's Q.
    const std::string what = *info.unit != '\0'               ? info.unit
                             : info.setting == Setting::kType ? "name or " + TypeIndexRange()
                                                              : info.label;
    // With four settings the separators run empty, ", ", ", ", " or ", giving "a (x), b (y), c (z)
    // or d (w)".
    list += (i == 0 ? "" : i + 1 == settings::kSettings.size() ? " or " : ", ") +
            std::string(info.optionName) + " (" + what + ")";
  }
  return list;
}

std::optional<Setting> SettingNamed(std::string_view name) {
  for (const settings::SettingInfo& info : settings::kSettings) {
    // The first table entry whose option name equals the lowered name wins.
    if (Lower(name) == info.optionName) return info.setting;
  }
  return std::nullopt;
}

std::string SettingName(Setting setting) { return settings::Info(setting).optionName; }

ParsedValue ParseSettingValue(Setting setting, std::string_view text) {
  switch (setting) {
    case Setting::kFrequency:
      return ParseFrequency(text);
    case Setting::kGain:
      return WholeInRange(text, ReadWholeNumber(text), Setting::kGain, "gain");
    case Setting::kQ:
      return ParseQ(text);
    case Setting::kType:
      return ParseType(text);
  }
  // Reached only for a value outside the enumerators, since every case above returns.
  return {std::nullopt, "unknown setting"};
}

int32_t StoredFromText(Setting setting, std::string_view text, const std::string& what) {
  ParsedValue parsed = ParseSettingValue(setting, text);
  // The message is prefixed with `what`, so it reads as "what: ...".
  if (!parsed.stored) throw UsageError(what + ": " + parsed.error);
  return *parsed.stored;
}

std::string DescribeStored(Setting setting, int32_t stored) {
  switch (setting) {
    case Setting::kFrequency:
    case Setting::kGain:
      return std::to_string(stored) + " " + settings::Info(setting).unit;
    case Setting::kQ: {
      const double q = settings::QFromStored(stored);
      char text[96];
      // When DesignQ changes the value, both Q values are shown along with the lowest bound.
      if (dsp::DesignQ(q) == q) {
        std::snprintf(text, sizeof text, "Q %.2f", q);
      } else {
        std::snprintf(text, sizeof text, "Q %.2f (designs as Q %.2f: below %g)", q,
                      dsp::DesignQ(q), settings::Info(Setting::kQ).lowest);
      }
      return text;
    }
    case Setting::kType:
      if (stored >= 0 && stored < static_cast<int32_t>(settings::kFilterTypes.size())) {
        const settings::FilterTypeName& type = settings::kFilterTypes[static_cast<size_t>(stored)];
        return std::to_string(stored) + " " + type.slug + ": " + Utf16ToUtf8(type.listEntry);
      }
      // A stored index past the type table is still described rather than refused.
      return std::to_string(stored) + " (no such type: filters to silence)";
  }
  return std::to_string(stored);
}

}  // namespace sonquet::host
