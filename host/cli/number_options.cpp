/*
 * Builds CLI11 validators that read an option's text with the number_text readers, check it
 * against the range, and rewrite the text as a plain number for the parser's own conversion. The
 * requirement sentence is built once and captured by value in each lambda.
 */
#include "cli/number_options.h"

#include <cstdio>

#include "base/number_text.h"

namespace sonquet::host {
namespace {

std::string Limit(double value) {
  char text[32];
  // %g keeps six significant digits: 384000 prints as "384000", 0.5 as "0.5", 1e7 as "1e+07".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Requirement(const char* what, const std::string& unit, const std::string& low,
                        const std::string& high) {
  // Requirement("a whole number", "Hz", "8000", "384000") gives "must be a whole number of Hz from
  // 8000 to 384000"; an empty unit drops " of ...".
  return std::string("must be ") + what + (unit.empty() ? "" : " of " + unit) + " from " + low +
         " to " + high;
}

}  // namespace

CLI::Validator WholeNumberOption(int64_t low, int64_t high, const std::string& unit, bool kilo) {
  const std::string requirement =
      Requirement("a whole number", unit, std::to_string(low), std::to_string(high));
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const WholeNumber number = kilo ? ReadWholeWithKilo(text) : ReadWholeNumber(text);
        if (number.kind != WholeNumber::Kind::kWhole) return "'" + text + "' " + requirement;
        if (number.value < low || number.value > high) {
          return text + " is out of range: " + requirement;
        }
        // The validator may change the string, so the parser converts "1e3" as "1000".
        text = std::to_string(number.value);
        return {};
      },
      "", "");
}

CLI::Validator NumberOption(double low, double high, const std::string& unit) {
  const std::string requirement = Requirement("a number", unit, Limit(low), Limit(high));
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const auto number = ReadFiniteNumber(text);
        if (!number) return "'" + text + "' " + requirement;
        if (*number < low || *number > high) return text + " is out of range: " + requirement;
        char plain[32];
        // %.17g gives enough digits that the text reads back as the same double.
        std::snprintf(plain, sizeof plain, "%.17g", *number);
        text = plain;
        return {};
      },
      "", "");
}

}  // namespace sonquet::host
