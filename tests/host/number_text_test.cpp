// Numbers as typed on the command line, read exactly: what is whole, what
// is not, and what is no number at all, hostile lengths and exponents too.
#include <gtest/gtest.h>

#include <string>

#include "base/number_text.h"

namespace sonquet::test {
namespace {

using host::WholeNumber;
using Kind = WholeNumber::Kind;

// Each row gives text and the kind it must read as. Fractional digits that are all zero, or that
// an exponent moves past the point, still read as whole: "2000e-3" shifts three places to 2, and
// "0001.500e1" gives 15. Exponents or digit runs too large for the value saturate at
// host::kHugeWhole, keeping their sign, instead of failing.
TEST(ReadWholeNumber, ReadsTheValueAsWritten) {
  const struct {
    const char* text;
    Kind kind;
    // Checked only for kWhole rows; the other rows carry 0 as filler.
    int64_t value;
  } cases[] = {
      {"60", Kind::kWhole, 60},          {"60.0", Kind::kWhole, 60},
      {"+60.", Kind::kWhole, 60},        {"-0", Kind::kWhole, 0},
      {"-0.000", Kind::kWhole, 0},       {"1e3", Kind::kWhole, 1000},
      {"1E+3", Kind::kWhole, 1000},      {"2000e-3", Kind::kWhole, 2},
      {"0001.500e1", Kind::kWhole, 15},  {"-12.5e1", Kind::kWhole, -125},
      {"60.5", Kind::kNotWhole, 0},      {"2500e-3", Kind::kNotWhole, 0},
      {"1e-1", Kind::kNotWhole, 0},
      // A double would round this to 60.
      {"60.00000000000000000001", Kind::kNotWhole, 0},
      {"1e99999999999", Kind::kWhole, host::kHugeWhole},
      {"-99999999999999999999", Kind::kWhole, -host::kHugeWhole},
      {"1e-99999999999", Kind::kNotWhole, 0},
      {"", Kind::kNotANumber, 0},        {".", Kind::kNotANumber, 0},
      {"-", Kind::kNotANumber, 0},       {"1e", Kind::kNotANumber, 0},
      {"e3", Kind::kNotANumber, 0},      {"1.2.3", Kind::kNotANumber, 0},
      {"nan", Kind::kNotANumber, 0},     {"inf", Kind::kNotANumber, 0},
      {"0x10", Kind::kNotANumber, 0},    {"1 ", Kind::kNotANumber, 0},
      {"1k", Kind::kNotANumber, 0},      {"--1", Kind::kNotANumber, 0},
  };
  for (const auto& c : cases) {
    const WholeNumber read = host::ReadWholeNumber(c.text);
    EXPECT_EQ(read.kind, c.kind) << c.text;
    // Only a whole reading promises a value, so kNotWhole and kNotANumber rows check the kind
    // alone.
    if (c.kind == Kind::kWhole) {
      EXPECT_EQ(read.value, c.value) << c.text;
    }
  }
}

// The k or K suffix multiplies by 1000 before wholeness is judged: "1.001k" becomes 1001, which is
// whole, while "2.0001k" becomes 2000.1, which is not. A bare suffix or a doubled one is no number
// at all.
TEST(ReadWholeNumber, TakesThousandsWithEitherK) {
  EXPECT_EQ(host::ReadWholeWithKilo("2.5k").value, 2500);
  EXPECT_EQ(host::ReadWholeWithKilo("1K").value, 1000);
  EXPECT_EQ(host::ReadWholeWithKilo("1.001k").value, 1001);
  EXPECT_EQ(host::ReadWholeWithKilo("2.0001k").kind, Kind::kNotWhole);
  EXPECT_EQ(host::ReadWholeWithKilo("k").kind, Kind::kNotANumber);
  EXPECT_EQ(host::ReadWholeWithKilo("1kk").kind, Kind::kNotANumber);
}

// The result is an optional double. It is empty for NaN, any infinity, a value that overflows a
// double such as 1e999, a hexadecimal float, empty or sign-only text, a comma used as the decimal
// mark, and a doubled sign.
TEST(ReadFiniteNumber, TakesDecimalsOnly) {
  EXPECT_EQ(host::ReadFiniteNumber("0.7"), 0.7);
  EXPECT_EQ(host::ReadFiniteNumber("+1e-3"), 1e-3);
  EXPECT_EQ(host::ReadFiniteNumber("-96"), -96.0);
  for (const char* text : {"nan", "-inf", "infinity", "1e999", "0x1p3", "", "+", "1,5", "++1"}) {
    EXPECT_FALSE(host::ReadFiniteNumber(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace sonquet::test
