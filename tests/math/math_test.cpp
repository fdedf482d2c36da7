/*
 * Checks sonquet::math's Sin, Cos, Exp, Log, Pow and Sqrt bit for bit. Most checks go through
 * Evaluate and SameBits, which compares raw bit patterns and prints both sides in %a hex when they
 * differ. Fixed Case tables hold expected doubles for the filter-design inputs, high-precision
 * goldens and special values. Loops check exact powers, trig symmetry and range, and SoftSqrt
 * against Sqrt. Random sweeps compare against long double functions, keeping only inputs that
 * LongDoubleReference::Round can round unambiguously. Every generator has a fixed seed, so each
 * run draws the same inputs.
 */
#include "sonquet/math/math.h"
#include "sonquet/math/soft_sqrt.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

namespace sp = sonquet::math;

// Shorthands for the double limits: kMinNormal is the smallest normal value and kTrueMin the
// smallest subnormal, 0x1p-1074.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kMinNormal = std::numeric_limits<double>::min();
constexpr double kTrueMin = std::numeric_limits<double>::denorm_min();

// %a prints every significand bit exactly, so a failure names its input and result with no decimal
// rounding. The longest form, such as -0x1.fffffffffffffp+1023, is 24 characters, well within the
// buffer.
std::string Hex(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

// Bit equality, except that any NaN matches any NaN.
::testing::AssertionResult SameBits(double actual, double expected) {
  // Tested first because a plain bit compare would reject two NaNs whose sign or payload bits
  // differ.
  if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
  // Comparing bits rather than using == tells 0.0 from -0.0, which the signed-zero rows of the
  // special-value table depend on.
  if (std::bit_cast<uint64_t>(actual) == std::bit_cast<uint64_t>(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << Hex(actual) << " instead of " << Hex(expected);
}

// Picks the function a Case runs; NameOf and Evaluate both switch over it.
enum class Function { kSin, kCos, kExp, kLog, kPow };

const char* NameOf(Function function) {
  switch (function) {
    case Function::kSin: return "Sin";
    case Function::kCos: return "Cos";
    case Function::kExp: return "Exp";
    case Function::kLog: return "Log";
    case Function::kPow: return "Pow";
  }
  return "?";
}

// y is passed through only to Pow; the other functions ignore it.
double Evaluate(Function function, double x, double y) {
  switch (function) {
    case Function::kSin: return sp::Sin(x);
    case Function::kCos: return sp::Cos(x);
    case Function::kExp: return sp::Exp(x);
    case Function::kLog: return sp::Log(x);
    case Function::kPow: return sp::Pow(x, y);
  }
  // Reached only for a value outside the enumerators, and gives NaN.
  return kNaN;
}

// One expected result. Because SameBits judges it, the sign of a zero and every significand bit
// count, while any NaN stands for every NaN.
struct Case {
  Function function;
  double x;
  double y;  // Pow only
  double expected;
};

// EXPECT rather than ASSERT, so every case runs and each failing one is reported with the
// function's name and both arguments in hex.
void ExpectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_TRUE(SameBits(Evaluate(c.function, c.x, c.y), c.expected))
        << NameOf(c.function) << "(" << Hex(c.x) << ", " << Hex(c.y) << ")";
  }
}

using F = Function;

// The golden coefficient words (tests/support/reference_vectors.h: Bass
// Boost's 60 Hz, 15 dB shelf and the 1000 Hz, 6 dB designs at 44.1 kHz) are
// designed from these results; a bit that moves here moves those words.
TEST(MathTest, ReproducesTheGoldenDesignsInputs) {
  // w0 = 2*pi*f/fs, multiplied before dividing; a different grouping could give a different double
  // and so different goldens. For example, 60 Hz gives about 0.0085486. The Pow rows raise 10 to
  // dB*0.025 or dB*0.05: 15*0.025 = 0.375 gives about 2.371, and 6*0.05 = 0.3 gives about 1.995.
  const double lowW0 = (60 * 6.283185307179586) / 44100;
  const double midW0 = (1000 * 6.283185307179586) / 44100;
  ExpectAll({
      {F::kSin, lowW0, 0, 0x1.181d92d63669ap-7},
      {F::kCos, lowW0, 0, 0x1.fffb35f77195cp-1},
      {F::kSin, midW0, 0, 0x1.22cdeabec443dp-3},
      {F::kCos, midW0, 0, 0x1.facfe8cded93fp-1},
      {F::kPow, 10.0, 15 * 0.025, 0x1.2f892c7034a03p+1},
      {F::kPow, 10.0, 6 * 0.025, 0x1.699c0f7e86e1p+0},
      {F::kPow, 10.0, 6 * 0.05, 0x1.fec982d5bb8bp+0},
      {F::kPow, 10.0, -6 * 0.05, 0x1.009b9cf334252p-1},
  });
}

// Correctly rounded values from a 3000-bit evaluation; none lies within 1/200
// ulp of a rounding boundary.
TEST(MathTest, MatchesHighPrecisionGoldens) {
  // Covers large reduction arguments such as 1e22 and 0x1p1023, Exp and Pow results in the
  // subnormal range (written 0x0.…p-1022), and Log of the neighbours of 1.
  ExpectAll({
      {F::kSin, 1.0, 0, 0x1.aed548f090ceep-1},
      {F::kSin, 0.5, 0, 0x1.eaee8744b05f0p-2},
      {F::kSin, -2.0, 0, -0x1.d18f6ead1b446p-1},
      {F::kSin, 0x1p-26, 0, 0x1p-26},
      {F::kSin, 0x1.921fb54442d18p+1, 0, 0x1.1a62633145c07p-53},  // double nearest pi
      {F::kSin, 1e22, 0, -0x1.b453ab76bf397p-1},
      {F::kSin, 1e6, 0, -0x1.6664b2568d867p-2},
      {F::kSin, 0x1p1023, 0, 0x1.205248cbdb760p-1},
      {F::kCos, 1.0, 0, 0x1.14a280fb5068cp-1},
      {F::kCos, -10.0, 0, -0x1.ad9ac890c6b1fp-1},
      {F::kCos, 0x1.921fb54442d18p+0, 0, 0x1.1a62633145c07p-54},  // double nearest pi/2
      {F::kCos, 0x1.921fb54442d18p-1, 0, 0x1.6a09e667f3bcdp-1},
      {F::kCos, 1e22, 0, 0x1.0be2cef01c8f4p-1},
      {F::kCos, 1e300, 0, -0x1.2699022adc4c1p-1},
      // The double closest to an odd multiple of pi/2.
      {F::kCos, 0x1.6ac5b262ca1ffp+849, 0, -0x1.14ae72e6ba22fp-61},
      {F::kExp, 1.0, 0, 0x1.5bf0a8b145769p+1},
      {F::kExp, -1.0, 0, 0x1.78b56362cef38p-2},
      {F::kExp, 1e-10, 0, 0x1.000000006df38p+0},
      {F::kExp, 100.0, 0, 0x1.3494a9b171bf5p+144},
      {F::kExp, 709.78, 0, 0x1.fe9ce5c4c52b4p+1023},
      {F::kExp, -708.5, 0, 0x0.e6cf6d08897acp-1022},
      {F::kExp, -740.0, 0, 0x0.0000000000055p-1022},
      {F::kLog, 2.0, 0, 0x1.62e42fefa39efp-1},
      {F::kLog, 10.0, 0, 0x1.26bb1bbb55516p+1},
      {F::kLog, 0.1, 0, -0x1.26bb1bbb55515p+1},
      {F::kLog, kMax, 0, 0x1.62e42fefa39efp+9},
      {F::kLog, kTrueMin, 0, -0x1.74385446d71c3p+9},
      {F::kLog, 0x1.0000000000001p+0, 0, 0x1.fffffffffffffp-53},
      {F::kLog, 0x1.fffffffffffffp-1, 0, -0x1p-53},
      {F::kPow, 10.0, -100.0, 0x1.bff2ee48e0530p-333},
      {F::kPow, 10.0, 100.0, 0x1.249ad2594c37dp+332},
      {F::kPow, 10.0, 2.5, 0x1.3c3a4edfa9759p+8},
      {F::kPow, 2.0, 0.5, 0x1.6a09e667f3bcdp+0},
      {F::kPow, 1.0000001, 1e9, 0x1.349445c228792p+144},
      {F::kPow, -3.0, -7.0, -0x1.df75680feb65fp-12},
      {F::kPow, 0.9, 7000.0, 0x0.00000000003f1p-1022},
      {F::kPow, 1e-300, 1.05, 0x0.000000c1069cdp-1022},
      {F::kPow, 123.456, -150.25, 0x0.0000043e317ebp-1022},
      {F::kPow, 1.0 - 0x1p-53, 0x1p62, 0x1.44109edb2088fp-739},
  });
}

TEST(MathTest, SpecialValuesFollowC99AnnexF) {
  // Pow(NaN, ±0) and Pow(1, y), even for a NaN y, give 1 rather than NaN; Pow of -0.0 keeps the
  // sign only for odd integer exponents; rows near ln(2^-1075) and 2^-1075 pin where the results
  // underflow.
  ExpectAll({
      {F::kSin, 0.0, 0, 0.0},
      {F::kSin, -0.0, 0, -0.0},
      {F::kSin, kTrueMin, 0, kTrueMin},
      {F::kSin, -kMinNormal, 0, -kMinNormal},
      {F::kSin, kInf, 0, kNaN},
      {F::kSin, -kInf, 0, kNaN},
      {F::kSin, kNaN, 0, kNaN},
      {F::kCos, -0.0, 0, 1.0},
      {F::kCos, kTrueMin, 0, 1.0},
      {F::kCos, kInf, 0, kNaN},
      {F::kCos, kNaN, 0, kNaN},

      {F::kExp, 0.0, 0, 1.0},
      {F::kExp, -0.0, 0, 1.0},
      {F::kExp, kTrueMin, 0, 1.0},
      {F::kExp, -0x1p-54, 0, 1.0},
      {F::kExp, kInf, 0, kInf},
      {F::kExp, -kInf, 0, 0.0},
      {F::kExp, kNaN, 0, kNaN},
      {F::kExp, 0x1.62e42fefa39efp+9, 0, 0x1.fffffffffff2ap+1023},  // largest finite
      {F::kExp, 0x1.62e42fefa39f0p+9, 0, kInf},
      {F::kExp, kMax, 0, kInf},
      {F::kExp, -0x1.74910d52d3051p+9, 0, kTrueMin},  // just above ln(2^-1075)
      {F::kExp, -0x1.74910d52d3052p+9, 0, 0.0},       // just below
      {F::kExp, -kMax, 0, 0.0},

      {F::kLog, 1.0, 0, 0.0},
      {F::kLog, 0.0, 0, -kInf},
      {F::kLog, -0.0, 0, -kInf},
      {F::kLog, -kTrueMin, 0, kNaN},
      {F::kLog, -1.0, 0, kNaN},
      {F::kLog, -kInf, 0, kNaN},
      {F::kLog, kInf, 0, kInf},
      {F::kLog, kNaN, 0, kNaN},

      {F::kPow, kNaN, 0.0, 1.0},
      {F::kPow, kNaN, -0.0, 1.0},
      {F::kPow, 1.0, kNaN, 1.0},
      {F::kPow, 1.0, -kInf, 1.0},
      {F::kPow, kNaN, 1.0, kNaN},
      {F::kPow, 2.0, kNaN, kNaN},
      {F::kPow, -1.0, kInf, 1.0},
      {F::kPow, -1.0, -kInf, 1.0},
      {F::kPow, 0.5, kInf, 0.0},
      {F::kPow, -0.5, -kInf, kInf},
      {F::kPow, 2.0, kInf, kInf},
      {F::kPow, -2.0, -kInf, 0.0},
      {F::kPow, 0.0, -3.0, kInf},
      {F::kPow, -0.0, -3.0, -kInf},
      {F::kPow, -0.0, -2.0, kInf},
      {F::kPow, -0.0, -0.5, kInf},
      {F::kPow, -0.0, -kInf, kInf},
      {F::kPow, -0.0, 3.0, -0.0},
      {F::kPow, -0.0, 2.0, 0.0},
      {F::kPow, -0.0, 0.5, 0.0},
      {F::kPow, kInf, -0.5, 0.0},
      {F::kPow, kInf, 0.5, kInf},
      {F::kPow, -kInf, -3.0, -0.0},
      {F::kPow, -kInf, -2.0, 0.0},
      {F::kPow, -kInf, 3.0, -kInf},
      {F::kPow, -kInf, 0.5, kInf},
      {F::kPow, -2.0, 0.5, kNaN},
      {F::kPow, -2.0, 3.0, -8.0},
      {F::kPow, -2.0, 0x1p53, kInf},  // huge exponents are even
      {F::kPow, -0.5, 0x1p60, 0.0},
      {F::kPow, -0.5, 0x1p53 + 1.0, 0.0},  // 2^53 + 1 rounds to the even 2^53
      {F::kPow, 10.0, 309.0, kInf},
      {F::kPow, 10.0, -324.0, 0.0},
      {F::kPow, -10.0, -325.0, -0.0},
      {F::kPow, 2.0, 1024.0, kInf},
      {F::kPow, 2.0, -1074.0, kTrueMin},
      {F::kPow, 2.0, -1074.5, kTrueMin},
      {F::kPow, 2.0, -1075.0, 0.0},  // exactly halfway: ties to even
      {F::kPow, 0.5, 1075.0, 0.0},
      {F::kPow, 4.0, -537.5, 0.0},
      {F::kPow, kMax, 2.0, kInf},
      {F::kPow, kTrueMin, 0.5, 0x1p-537},
      {F::kPow, kTrueMin, -1.0, kInf},
      {F::kPow, 0x1.8p-214, 5.0, 0x1p-1074 * 122.0},  // 121.5 smallest subnormals: tie to even
      {F::kPow, 1.0 + 0x1p-52, 0x1p62, kInf},
      {F::kPow, 1.0 - 0x1p-53, 0x1p64, 0.0},
      {F::kPow, 1.0 + 0x1p-52, kMax, kInf},
  });
}

// Each exponent from 21 to 1023 gets one random 52-bit fraction: random() >> 12 leaves 52 bits,
// and scaling by 2^-52 puts them in [0, 1). The values thus span 2^21 up to near the largest
// double.
TEST(MathTest, HugeTrigonometricArgumentsGiveValuesInRange) {
  std::mt19937_64 random(7);
  for (int exponent = 21; exponent <= 1023; ++exponent) {
    const double fraction = std::ldexp(static_cast<double>(random() >> 12), -52);
    const double x = std::ldexp(1.0 + fraction, exponent);
    for (const double value : {sp::Sin(x), sp::Cos(x), sp::Sin(-x), sp::Cos(-x)}) {
      ASSERT_TRUE(value >= -1.0 && value <= 1.0) << Hex(x);
    }
    // Sin must be exactly odd and Cos exactly even, down to the sign bit.
    EXPECT_TRUE(SameBits(sp::Sin(-x), -sp::Sin(x))) << Hex(x);
    EXPECT_TRUE(SameBits(sp::Cos(-x), sp::Cos(x))) << Hex(x);
  }
}

// Exact results are where a final-rounding slip would show first: some of
// them lie exactly halfway between two doubles.
TEST(MathTest, PowIsExactWhenTheResultIsRepresentableOrATie) {
  // Every power of two from the smallest subnormal up to 2^1023 is representable, so Pow(2, n)
  // must equal ldexp exactly.
  for (int n = -1074; n <= 1023; ++n) {
    ASSERT_TRUE(SameBits(sp::Pow(2.0, n), std::ldexp(1.0, n))) << n;
  }
  // 1e-323 lies in the subnormal range and 1e308 just below the largest double.
  for (int n = -323; n <= 308; ++n) {
    // from_chars rounds decimal text correctly on every target.
    const std::string text = "1e" + std::to_string(n);
    double expected = 0;
    // expected starts at 0, which from_chars leaves untouched if parsing fails.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_TRUE(SameBits(sp::Pow(10.0, n), expected)) << n;
  }
  // Odd x in (2^26.5, 2^27) have odd 54-bit squares, and odd x in
  // (2^17.67, 2^18) odd 54-bit cubes: all exactly halfway between doubles.
  // Hardware multiplication rounds them correctly (x * x for cubes is exact).
  for (double x = 94906267.0; x < 94906267.0 + 400; x += 2) {
    ASSERT_TRUE(SameBits(sp::Pow(x, 2.0), x * x)) << Hex(x);
    // Dividing by 1024 only shifts the exponent, so the same tie reappears with a negative base
    // whose even power must come out positive.
    ASSERT_TRUE(SameBits(sp::Pow(-x / 1024, 2.0), (x * x) / 0x1p20)) << Hex(x);
  }
  for (double x = 208065.0; x < 208065.0 + 400; x += 2) {
    ASSERT_TRUE(SameBits(sp::Pow(x, 3.0), (x * x) * x)) << Hex(x);
    // An odd power keeps the base's sign, so the negated cube must match exactly.
    ASSERT_TRUE(SameBits(sp::Pow(-x, 3.0), -((x * x) * x))) << Hex(x);
  }

  // A mantissa in [1, 2) with exponents from -500 to 499 keeps x*x and 1/x in the normal range,
  // between 2^-1000 and about 2^1000.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  for (int i = 0; i < 2000; ++i) {
    const double x = std::ldexp(mantissa(random), static_cast<int>(random() % 1000) - 500);
    ASSERT_TRUE(SameBits(sp::Pow(x, 1.0), x)) << Hex(x);
    ASSERT_TRUE(SameBits(sp::Pow(x, 2.0), x * x)) << Hex(x);
    // Pow(x, 0.5) must agree with Sqrt, which these tests hold to be correctly rounded.
    ASSERT_TRUE(SameBits(sp::Pow(x, 0.5), sp::Sqrt(x))) << Hex(x);
    ASSERT_TRUE(SameBits(sp::Pow(x, -1.0), 1.0 / x)) << Hex(x);
  }
}

// Reference: the x87 long double functions, which carry 11 extra bits. Only
// inputs whose reference lies clearly away from a rounding boundary count.
// The build turns it off where the C library's long double functions are
// themselves wrong (SONQUET_LONG_DOUBLE_REFERENCE).
class LongDoubleReference {
 public:
  // Needs the build flag and a long double with at least 64 significand bits; where long double is
  // no wider than double it adds no precision.
  static bool Available() {
    return SONQUET_LONG_DOUBLE_REFERENCE && std::numeric_limits<long double>::digits >= 64;
  }

  // The nearest double to `reference` if that is unambiguous.
  static bool Round(long double reference, double* rounded) {
    // Rounds to the nearest double, takes its neighbour on the reference's side and their
    // midpoint, and keeps the input only if the reference lies more than 1/64 ulp from that
    // midpoint. A reference 1/128 ulp from the midpoint is skipped. Zero and infinite results are
    // always kept.
    const double nearest = static_cast<double>(reference);
    *rounded = nearest;
    if (!std::isfinite(nearest) || nearest == 0.0) return true;
    const double toward = std::nextafter(nearest, reference > nearest ? kInf : -kInf);
    // Done in long double, so the gap between the two neighbours is exact.
    const long double ulp = std::fabs(static_cast<long double>(toward) - nearest);
    const long double midpoint = (static_cast<long double>(nearest) + toward) / 2;
    return std::fabs(reference - midpoint) > ulp / 64;
  }
};

// compared counts only inputs the reference could round; checking that it is positive shows the
// filter did not discard a whole sweep.
struct SweepResult {
  int compared = 0;
  int mismatches = 0;
};

// Inputs whose reference is ambiguous are skipped uncounted. Every mismatch is counted, but only
// the first five are reported, to keep the output short.
template <typename Generate, typename Ours, typename Reference>
SweepResult Sweep(int count, Generate generate, Ours ours, Reference reference) {
  SweepResult result;
  for (int i = 0; i < count; ++i) {
    const double x = generate(i);
    double expected = 0;
    if (!LongDoubleReference::Round(reference(x), &expected)) continue;
    ++result.compared;
    const double actual = ours(x);
    if (!SameBits(actual, expected)) {
      if (++result.mismatches <= 5) {
        ADD_FAILURE() << Hex(x) << ": " << SameBits(actual, expected).message();
      }
    }
  }
  return result;
}

// Every target must give the correctly rounded root: a runtime's sqrt (Wine's,
// called by an unoptimised Windows build) gives one unit more for this input.
TEST(MathTest, SqrtIsCorrectlyRoundedOnEveryPath) {
  // Shadows the file-level Case inside this test.
  struct Case {
    double x;
    double root;
  };
  // The rows include subnormal inputs, the largest double, the largest double below 2 (whose root
  // rounds down), both signed zeros and negative inputs, which must give NaN.
  const Case cases[] = {
      {0x1.5e80be99d4371p-195, 0x1.a79fcd99e86f3p-98},
      {2.0, 0x1.6a09e667f3bcdp+0},
      {1.0, 1.0},
      {0x1p-1074, 0x1p-537},
      {0x1p-1073, 0x1.6a09e667f3bcdp-537},
      {kMax, 0x1.fffffffffffffp+511},
      {0x1.fffffffffffffp+0, 0x1.6a09e667f3bccp+0},
      {0.0, 0.0},
      {-0.0, -0.0},
      {kInf, kInf},
      {-1.0, kNaN},
      {-kInf, kNaN},
      {-kTrueMin, kNaN},
      {kNaN, kNaN},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameBits(sp::Sqrt(c.x), c.root)) << Hex(c.x);
    // The integer path SoftSqrt must meet the same table.
    EXPECT_TRUE(SameBits(sp::detail::SoftSqrt(c.x), c.root)) << Hex(c.x);
  }
  // The root lies between the neighbours whose squares straddle x.
  const double x = cases[0].x;
  const double root = sp::Sqrt(x);
  // fma rounds root*root - x only once, so its sign is exact: root squared falls below x, and the
  // next double squared lies above it.
  EXPECT_LT(std::fma(root, root, -x), 0.0);
  EXPECT_GT(std::fma(std::nextafter(root, kInf), std::nextafter(root, kInf), -x), 0.0);

  // The integer path against the instruction (the same function where there is
  // none, and then the exact squares still hold it).
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    // random() >> 1 clears the sign bit, so the bit pattern is a nonnegative double of any class,
    // subnormal and infinity included. NaN patterns are skipped.
    const double any = std::bit_cast<double>(random() >> 1);  // positive, any class
    if (std::isnan(any)) continue;
    ASSERT_TRUE(SameBits(sp::detail::SoftSqrt(any), sp::Sqrt(any))) << Hex(any);
    // random() >> 38 leaves 26 bits, so whole*whole stays below 2^52, is exact, and must have
    // exactly whole as its root.
    const double whole = static_cast<double>(random() >> 38);
    ASSERT_TRUE(SameBits(sp::detail::SoftSqrt(whole * whole), whole)) << Hex(whole);
    // Scales whole by 2^-1074 up to 2^-1015, into the subnormal and low normal range.
    const double tiny = std::ldexp(whole, -1074 + static_cast<int>(random() % 60));
    ASSERT_TRUE(SameBits(sp::detail::SoftSqrt(tiny), sp::Sqrt(tiny))) << Hex(tiny);
  }
}

TEST(MathTest, AgreesWithLongDoubleReferenceOnRandomInputs) {
  // Without a usable reference the test is skipped rather than passed.
  if (!LongDoubleReference::Available()) GTEST_SKIP() << "needs a trustworthy x87 long double";
  std::mt19937_64 random(2024);
  // Each call makes a new distribution over the shared engine, so every sweep can use its own
  // range.
  auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  // The exponent is drawn uniformly, so every binade between the limits is equally likely, however
  // large it is.
  auto anyMagnitude = [&random](int minExponent, int maxExponent) {
    const double mantissa = std::uniform_real_distribution<double>(1.0, 2.0)(random);
    const int span = maxExponent - minExponent + 1;
    return std::ldexp(mantissa, minExponent + static_cast<int>(random() % span));
  };
  auto sinlReference = [](double x) { return sinl(x); };
  auto coslReference = [](double x) { return cosl(x); };
  auto pow10 = [](double g) { return sp::Pow(10.0, g); };
  auto pow10l = [](double g) { return powl(10.0L, g); };
  auto explReference = [](double x) { return expl(x); };
  auto loglReference = [](double x) { return logl(x); };

  // The 8001-point grid (i - 4000) * 0.025 steps from -100 to 100, matching the dB * 0.025
  // exponents. The Exp range runs from subnormal results up to just below overflow, and Log's
  // narrow sweep stays close to 1.
  const SweepResult results[] = {
      Sweep(4000, [&](int) { return uniform(-20, 20); }, sp::Sin, sinlReference),
      Sweep(4000, [&](int) { return uniform(-20, 20); }, sp::Cos, coslReference),
      Sweep(1000, [&](int) { return uniform(-1e6, 1e6); }, sp::Sin, sinlReference),
      Sweep(1000, [&](int) { return anyMagnitude(-30, 1023); }, sp::Cos, coslReference),
      Sweep(8001, [](int i) { return (i - 4000) * 0.025; }, pow10, pow10l),
      Sweep(4000, [&](int) { return uniform(-100, 100); }, pow10, pow10l),
      Sweep(2000, [&](int) { return uniform(-2, 2); },
            [](double y) { return sp::Pow(0.73, y * 500); },
            [](double y) { return powl(static_cast<long double>(0.73), y * 500); }),
      Sweep(4000, [&](int) { return uniform(-745, 709.7); }, sp::Exp, explReference),
      Sweep(1000, [&](int) { return uniform(-1e-3, 1e-3); }, sp::Exp, explReference),
      Sweep(4000, [&](int) { return anyMagnitude(-1074, 1023); }, sp::Log, loglReference),
      Sweep(1000, [&](int) { return uniform(0.99, 1.01); }, sp::Log, loglReference),
  };
  // A sweep with no compared inputs would pass vacuously, so it must compare at least one.
  for (const SweepResult& result : results) {
    EXPECT_GT(result.compared, 0);
    EXPECT_EQ(result.mismatches, 0);
  }
}

}  // namespace
