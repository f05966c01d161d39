// The four number/text conversions of the text exports. strtod and printf of
// the C library serve as oracles here only.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "apparatus/textconv.h"
#include "fp_mode.h"
#include "numeric/wide.h"

namespace {

using textconv::double_to_text;
using textconv::int_to_text;
using textconv::text_to_double;
using textconv::text_to_int;

using numeric::bits_of;
using numeric::from_bits;

// Prints a double three ways for a failure message. The 17 digits tell two different finite
// doubles apart, and the bits also show what "%a" may hide, such as the payload of a NaN.
std::string describe(double x) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%a (%.17g, bits %016llx)", x, x, static_cast<unsigned long long>(bits_of(x)));
  return buf;
}

::testing::AssertionResult same_bits(double expected, double actual) {
  // Compares bit patterns, not values: with == a result of -0.0 would pass for 0.0, and a NaN
  // would never equal the NaN expected.
  if (bits_of(expected) == bits_of(actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << describe(expected) << ", got " << describe(actual);
}

// Runs double_to_text and checks its contract on the way: the returned length counts the
// characters before the terminating zero, and text and terminator fit kDoubleTextSize. The checks
// are not fatal, so the caller still gets the text to compare.
std::string text_of(double x) {
  char out[textconv::kDoubleTextSize];
  const size_t n = double_to_text(x, out);
  EXPECT_EQ(std::strlen(out), n);
  EXPECT_LT(n, textconv::kDoubleTextSize);
  return out;
}

// A text of the conversions as the C library reads it: 'd' and 'D' as 'e' and
// 'E', and a text without a number as +0.0 (msvcrt's strtod keeps the sign there).
double strtod_reading(const std::string &text) {
  std::string s = text;
  // The replacement covers the whole text, hexadecimal digits included: "0x1d" becomes "0x1e" and
  // reads as 30, which is also what the Hexadecimal rows below expect of text_to_double.
  for (char &c : s) c = c == 'd' ? 'e' : c == 'D' ? 'E' : c;
  char *end = nullptr;
  const double x = std::strtod(s.c_str(), &end);
  // strtod leaves end at the start when it converts nothing. A lone "-" therefore gives +0.0,
  // while "-0" moves end and keeps its -0.0.
  return end == s.c_str() ? 0.0 : x;
}

// One text through text_to_double against strtod; the first disagreements are listed.
void check_against_strtod(const std::string &text, int *mismatches) {
  const double want = strtod_reading(text), got = text_to_double(text.c_str());
  // The counter grows on each disagreement, but only the first nine are printed. The caller must
  // compare the counter with 0 at its end, as later disagreements show nowhere else.
  if (bits_of(want) != bits_of(got) && ++*mismatches < 10)
    ADD_FAILURE() << "'" << text << "': want " << describe(want) << ", got " << describe(got);
}

// A number in [0, n) from rng.
size_t below(std::mt19937_64 &rng, size_t n) { return static_cast<size_t>(rng() % n); }

// Names each case after its row instead of its index. gtest wants these names unique within one
// instantiation and made of letters and digits, so "MinSubnormal" may stand in two suites but not
// twice in one.
template <typename Row>
std::string row_name(const ::testing::TestParamInfo<Row> &info) {
  return info.param.name;
}

const double kInf = std::numeric_limits<double>::infinity();
// The smallest positive double, with bit pattern 1. Half of it, 2^-1075, is the border between
// rounding to zero and rounding to this value.
const double kMinSub = 0x1p-1074;
// All 52 fraction bits set under a zero exponent field: the next bit pattern up is kMinNormal.
const double kMaxSub = 0x0.fffffffffffffp-1022;
const double kMinNormal = 0x1p-1022;
// The NaNs are built from bits because their sign and payload are compared too; an arithmetic
// expression would leave both to the platform.
const double kQuietNan = from_bits(0x7FF8000000000000u);
const double kNegativeNan = from_bits(0xFFF8000000000000u);

// ---------------------------------------------------------------- text_to_int

struct IntRow {
  const char *name;
  const char *text;
  int32_t expected;
};
// gtest finds this by argument lookup. Without it a row would be printed as raw bytes, pointer
// values included.
void PrintTo(const IntRow &row, std::ostream *os) { *os << row.name; }

class TextToInt : public ::testing::TestWithParam<IntRow> {};

TEST_P(TextToInt, ReadsTheRow) { EXPECT_EQ(GetParam().expected, text_to_int(GetParam().text)); }

// Decimal texts are clamped to 4294967295 first, then negated, then taken as 32 bits. So
// "4294967297" clamps and reads as -1, "-4294967296" clamps and negates to 1, and "4000000000" is
// not clamped but wraps to 4000000000 - 4294967296 = -294967296. Reading stops at the first
// character that is no digit, which makes "0x10" a 0.
INSTANTIATE_TEST_SUITE_P(
    Decimal, TextToInt,
    ::testing::Values(
        IntRow{"NullPointer", nullptr, 0}, IntRow{"Empty", "", 0}, IntRow{"BlanksOnly", "   ", 0},
        IntRow{"Plain", "12", 12}, IntRow{"LeadingBlank", " 1", 1}, IntRow{"TabThenDigits", "\t12", 12},
        IntRow{"AllWhiteSpace", " \t\n\v\f\r7", 7}, IntRow{"Minus", "-5", -5}, IntRow{"Plus", "+7", 7},
        IntRow{"BlankAfterSign", "- 5", 0}, IntRow{"TwoSigns", "+-5", 0}, IntRow{"FractionIgnored", "1.9", 1},
        IntRow{"TrailingText", "12abc", 12}, IntRow{"NoDigits", "abc", 0}, IntRow{"LeadingZeros", "000042", 42},
        IntRow{"Max32", "4294967295", -1}, IntRow{"WrapsToNegative", "4000000000", -294967296},
        IntRow{"ClampedAboveMax", "4294967297", -1}, IntRow{"ClampedFarAboveMax", "99999999999999999999999", -1},
        IntRow{"NegatedClamp", "-4294967296", 1}, IntRow{"NegatedMax", "-4294967295", 1},
        IntRow{"IntMin", "-2147483648", INT32_MIN}, IntRow{"IntMaxPlusOne", "2147483648", INT32_MIN},
        IntRow{"DecimalLooksHex", "0x10", 0}, IntRow{"LoneAmpersand", "&", 0}, IntRow{"BlankAmpersand", " &", 0}),
    row_name<IntRow>);

// Unlike decimal texts, these are not clamped but keep their low 32 bits: "&H100000000" gives 0
// and "&H123456789" gives 0x23456789. A letter other than B, H or O leaves an octal number without
// digits, hence 0. Before the ampersand blanks are skipped but a tab is not, though decimal texts
// accept both.
INSTANTIATE_TEST_SUITE_P(
    Radix, TextToInt,
    ::testing::Values(
        IntRow{"Binary", "&B101", 5}, IntRow{"BinaryLower", "&b11", 3}, IntRow{"BinaryStopsAtTwo", "&B1012", 5},
        IntRow{"Hex", "&H10", 16}, IntRow{"HexLower", "&h1f", 31}, IntRow{"HexMixedCase", "&HffFF", 65535},
        IntRow{"HexKeepsD", "&H1D", 29}, IntRow{"OctalLetter", "&O17", 15}, IntRow{"OctalLower", "&o7", 7},
        IntRow{"OctalWithoutLetter", "&17", 15}, IntRow{"OctalStopsAtEight", "&18", 1},
        IntRow{"OtherLetterIsOctalNoDigit", "&X1", 0}, IntRow{"HexWithoutDigits", "&H", 0},
        IntRow{"BinaryWithoutDigits", "&B2", 0}, IntRow{"SignNotAllowed", "&H-1", 0},
        IntRow{"BlankNotAllowed", "& H1", 0}, IntRow{"BlanksBefore", "  &H10", 16},
        IntRow{"TabBeforeIsNotSkipped", "\t&H10", 0}, IntRow{"AllOnes32", "&HFFFFFFFF", -1},
        IntRow{"WrapsAt32", "&H100000000", 0}, IntRow{"KeepsLow32", "&H123456789", 0x23456789},
        IntRow{"Low32IsIntMin", "&HFFFFFFFF80000000", INT32_MIN},
        IntRow{"OctalWraps", "&O37777777777", -1}, IntRow{"BinaryWraps", "&B100000000000000000000000000000001", 1}),
    row_name<IntRow>);

// ---------------------------------------------------------------- text_to_double

struct DoubleRow {
  const char *name;
  const char *text;
  // Compared bit for bit, so the sign of a zero and the exact NaN matter in the rows.
  double expected;
};
void PrintTo(const DoubleRow &row, std::ostream *os) { *os << row.name; }

class TextToDouble : public ::testing::TestWithParam<DoubleRow> {};

TEST_P(TextToDouble, ReadsTheRow) { EXPECT_TRUE(same_bits(GetParam().expected, text_to_double(GetParam().text))); }

// The digits keep 64 bits here, read as a signed integer and then rounded to a double, so
// "&HFFFFFFFF" is 4294967295 where text_to_int gives -1. Above 2^53 not every integer is a double:
// 2^53 + 1 lies halfway and goes to the even neighbour 2^53, while 2^53 + 3 goes up to 2^53 + 4.
INSTANTIATE_TEST_SUITE_P(
    Radix, TextToDouble,
    ::testing::Values(
        DoubleRow{"Hex", "&H10", 16.0}, DoubleRow{"Binary", "&B11", 3.0}, DoubleRow{"Octal", "&17", 15.0},
        DoubleRow{"OtherLetter", "&X1", 0.0}, DoubleRow{"LoneAmpersand", "&", 0.0}, DoubleRow{"NoDigits", "&H", 0.0},
        DoubleRow{"HexKeepsD", "&H1D", 29.0}, DoubleRow{"TabBefore", "\t&H10", 0.0},
        DoubleRow{"AllOnes32", "&HFFFFFFFF", 4294967295.0}, DoubleRow{"AllOnes64", "&HFFFFFFFFFFFFFFFF", -1.0},
        DoubleRow{"MaxInt64RoundsUp", "&H7FFFFFFFFFFFFFFF", 9223372036854775808.0},
        DoubleRow{"MinInt64", "&H8000000000000000", -9223372036854775808.0},
        DoubleRow{"WrapsAt64", "&H10000000000000000", 0.0}, DoubleRow{"KeepsLow64", "&H1000000000000000A", 10.0},
        DoubleRow{"Exact53Bits", "&H1FFFFFFFFFFFFF", 9007199254740991.0},
        DoubleRow{"TieToEvenDown", "&H20000000000001", 9007199254740992.0},
        DoubleRow{"TieToEvenUp", "&H20000000000003", 9007199254740996.0},
        DoubleRow{"NegativeTie", "&HFFDFFFFFFFFFFFFF", -9007199254740992.0},
        DoubleRow{"NegativeAboveTie", "&HFFDFFFFFFFFFFFFD", -9007199254740996.0}),
    row_name<DoubleRow>);

// The tie rows need every digit of the text: 9007199254740993 is halfway between two doubles and
// goes to the even one, ...992, but a single 1 far behind the point lifts it to ...994. Underflow
// and zeros keep the sign of the text, and an exponent without digits is ignored together with its
// letter. A zero stays zero whatever its exponent.
INSTANTIATE_TEST_SUITE_P(
    Decimal, TextToDouble,
    ::testing::Values(
        DoubleRow{"NullPointer", nullptr, 0.0}, DoubleRow{"Empty", "", 0.0}, DoubleRow{"NotANumber", "abc", 0.0},
        DoubleRow{"Plain", "12.5", 12.5}, DoubleRow{"AllWhiteSpace", " \t\n\v\f\r1.25", 1.25},
        DoubleRow{"CommaIsNotAPoint", "1,5", 1.0}, DoubleRow{"LonePoint", ".", 0.0},
        DoubleRow{"LoneSign", "-", 0.0}, DoubleRow{"TwoSigns", "+-1", 0.0}, DoubleRow{"BlankAfterSign", "- 1", 0.0},
        DoubleRow{"PointFirst", ".5", 0.5}, DoubleRow{"PointLast", "5.", 5.0}, DoubleRow{"Tenth", "0.1", 0.1},
        DoubleRow{"NegativeZero", "-0", -0.0}, DoubleRow{"NegativeZeroWithExponent", "-0.0e5", -0.0},
        DoubleRow{"PositiveZero", "+0", 0.0}, DoubleRow{"Exponent", "2e3", 2000.0},
        DoubleRow{"DExponent", "1.5d3", 1500.0}, DoubleRow{"UpperDExponent", "1.5D3", 1500.0},
        DoubleRow{"NegativeDExponent", "1.5d-1", 0.15}, DoubleRow{"DWithoutDigits", "1.5d", 1.5},
        DoubleRow{"DWithSignOnly", "1.5d+", 1.5}, DoubleRow{"EWithoutDigits", "1e", 1.0},
        DoubleRow{"EWithSignOnly", "1E-", 1.0}, DoubleRow{"InexactPowerOfTen", "1e23", 1e23},
        DoubleRow{"Overflow", "1e999", kInf}, DoubleRow{"NegativeOverflow", "-1e999", -kInf},
        DoubleRow{"Underflow", "1e-999", 0.0}, DoubleRow{"NegativeUnderflow", "-1e-999", -0.0},
        DoubleRow{"HugeExponentDigits", "1e99999999999999999999999", kInf},
        DoubleRow{"ZeroWithHugeExponent", "0e99999999999999999999999", 0.0},
        DoubleRow{"MaxDouble", "1.7976931348623157e308", DBL_MAX},
        DoubleRow{"ClassicMaxSubnormal", "2.2250738585072011e-308", kMaxSub},
        DoubleRow{"MinNormal", "2.2250738585072014e-308", kMinNormal},
        DoubleRow{"MinSubnormal", "4.9406564584124654e-324", kMinSub},
        DoubleRow{"BelowHalfMinSubnormal", "2.4703282292062327e-324", 0.0},
        DoubleRow{"AboveHalfMinSubnormal", "2.4703282292062328e-324", kMinSub},
        DoubleRow{"TwoPow53PlusOneTie", "9007199254740993", 9007199254740992.0},
        DoubleRow{"JustAboveTie", "9007199254740993.0000000000000000001", 9007199254740994.0},
        DoubleRow{"JustBelowTie", "9007199254740992.9999999999999999999", 9007199254740992.0},
        DoubleRow{"TrailingText", "3.25xyz", 3.25}),
    row_name<DoubleRow>);

// Here d is the digit 14, so "0x1d" is 16 + 14 = 30, whereas "&H1D" is 29. Thirteen digits behind
// the point fill the 52 fraction bits of a normal number, so a fourteenth digit of 8 is exactly
// half a unit: it is dropped after an even digit, rounds up after an odd one, and after thirteen f
// carries into the next power of two. Subnormals have fewer bits: 0x3p-1075 is 1.5 times the
// smallest and ties to 2 times.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, TextToDouble,
    ::testing::Values(
        DoubleRow{"DIsE", "0x1d", 30.0}, DoubleRow{"UpperDIsE", "0X1D", 30.0}, DoubleRow{"LoneD", "0xd", 14.0},
        DoubleRow{"PrefixAloneReadsZero", "0x", 0.0}, DoubleRow{"NegativePrefixAlone", "-0x", -0.0},
        DoubleRow{"PrefixThenNonDigit", "0xg", 0.0}, DoubleRow{"PointWithoutDigits", "0x.p1", 0.0},
        DoubleRow{"Fraction", "0x.8", 0.5}, DoubleRow{"BinaryExponent", "0x1.8p1", 3.0},
        DoubleRow{"NegativeExponent", "0x1p-2", 0.25}, DoubleRow{"UpperP", "0X1P+2", 4.0},
        DoubleRow{"PWithoutDigits", "0x1p", 1.0}, DoubleRow{"PWithSignOnly", "0x1p+", 1.0},
        DoubleRow{"Negative", "-0x10", -16.0}, DoubleRow{"LeadingWhiteSpace", "\t 0x10", 16.0},
        DoubleRow{"TieToEvenDown", "0x1.00000000000008p0", 1.0},
        DoubleRow{"TieToEvenUp", "0x1.00000000000018p0", 0x1.0000000000002p0},
        DoubleRow{"TieCarriesToNextPower", "0x1.fffffffffffff8p0", 2.0},
        DoubleRow{"FarDigitBreaksTie", "0x1.000000000000080000000000000001p0", 0x1.0000000000001p0},
        DoubleRow{"ManyIntegerDigits", "0x10000000000000000000000000000000", 0x1p124},
        DoubleRow{"MinSubnormal", "0x1p-1074", kMinSub}, DoubleRow{"HalfMinSubnormalTiesToZero", "0x1p-1075", 0.0},
        DoubleRow{"AboveHalfMinSubnormal", "0x1.0000001p-1075", kMinSub},
        DoubleRow{"SubnormalTieToEven", "0x3p-1075", 2 * kMinSub},
        DoubleRow{"MaxSubnormal", "0x0.fffffffffffffp-1022", kMaxSub},
        DoubleRow{"MaxSubnormalRoundsToNormal", "0x0.fffffffffffff8p-1022", kMinNormal},
        DoubleRow{"MinNormal", "0x1p-1022", kMinNormal}, DoubleRow{"MaxDouble", "0x1.fffffffffffffp1023", DBL_MAX},
        DoubleRow{"RoundsUpToInfinity", "0x1.fffffffffffff8p1023", kInf},
        DoubleRow{"Overflow", "0x1p1024", kInf},
        DoubleRow{"HugeExponent", "0x1p99999999999999999999", kInf},
        DoubleRow{"TinyExponent", "-0x1p-99999999999999999999", -0.0}),
    row_name<DoubleRow>);

// Three letters are enough for infinity, so "infinite" matches by its start. The characters in
// parentheses after NaN do not reach the payload; only the sign changes the result.
INSTANTIATE_TEST_SUITE_P(
    Special, TextToDouble,
    ::testing::Values(
        DoubleRow{"Inf", "inf", kInf}, DoubleRow{"UpperInf", "INF", kInf}, DoubleRow{"Infinity", "Infinity", kInf},
        DoubleRow{"NegativeInf", "-inf", -kInf}, DoubleRow{"InfPrefix", "infinite", kInf},
        DoubleRow{"NotQuiteInf", "in", 0.0}, DoubleRow{"NaN", "nan", kQuietNan},
        DoubleRow{"MixedCaseNaN", "nAN", kQuietNan}, DoubleRow{"NaNWithCharSequence", "NaN(123abc_)", kQuietNan},
        DoubleRow{"NegativeNaN", "-nan", kNegativeNan}, DoubleRow{"NotQuiteNaN", "na", 0.0},
        DoubleRow{"BlankBeforeInf", " \tinf", kInf}),
    row_name<DoubleRow>);

// Texts made of the characters of the number grammar, against strtod.
TEST(TextToDoubleOracle, GrammarAgreesWithStrtod) {
  static const char kAlphabet[] = " \t+-0123456789.eEdDxXpPaf";
  // A fixed seed gives the same texts on each run of a build, so a reported disagreement can be
  // reproduced.
  std::mt19937_64 rng(1603);
  int mismatches = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const size_t n = 1 + below(rng, 12);
    // The size less one leaves out the terminating zero of the alphabet; drawn into the text, it
    // would end the text early for both readers.
    for (size_t k = 0; k < n; ++k) text += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    // Random characters seldom form a prefix, so about a third of the texts get one, at any place
    // from the front to the very end; the + 1 makes the end possible.
    if (rng() % 3 == 0) text.insert(below(rng, text.size() + 1), "0x");
    check_against_strtod(text, &mismatches);
  }
  EXPECT_EQ(0, mismatches);
}

TEST(TextToDoubleOracle, HexFloatsAgreeWithStrtod) {
  static const char kHex[] = "0123456789abcdefABCDEF";
  std::mt19937_64 rng(1074);
  int mismatches = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = (rng() & 1) ? "-0x" : "0x";
    const size_t n = 1 + below(rng, 30);
    // A point equal to n is never met by the loop below and gives a text without one; 0 gives
    // "0x." followed by digits.
    const size_t point = below(rng, n + 1);
    for (size_t k = 0; k < n; ++k) {
      if (k == point) text += '.';
      // Extra zeros among the first three digits exercise leading zeros, which add no significant
      // bits but do count for the position of the point.
      text += (k < 3 && rng() % 3 == 0) ? '0' : kHex[rng() % (sizeof kHex - 1)];
    }
    // Exponents run from -1200 to 1099, so with up to 30 digits the texts reach zero, subnormals
    // and infinity. The cast comes before the subtraction, which in unsigned arithmetic would
    // wrap.
    text += "p" + std::to_string(static_cast<int>(rng() % 2300) - 1200);
    check_against_strtod(text, &mismatches);
  }
  EXPECT_EQ(0, mismatches);
}

// The forms hosts send, read in one pass: up to 19 digits and 20, 21 (where
// the pass hands over), with or without a point and a short exponent, and
// the 17 digits of random doubles.
TEST(TextToDoubleOracle, ShortFormsAgreeWithStrtod) {
  std::mt19937_64 rng(1919);
  int mismatches = 0;
  for (int i = 0; i < 40000; ++i) {
    std::string text = (rng() % 4 == 0) ? "-" : "";
    if (i % 4 == 3) {
      char buf[40];
      // The remainder is below the bit pattern of infinity, so the double is finite and not
      // negative, subnormals included; the sign was chosen above.
      std::snprintf(buf, sizeof buf, "%.17g", from_bits(rng() % 0x7FF0000000000000u));
      text += buf;
    } else {
      const size_t n = 1 + below(rng, 21);
      // No point is written when this is n, as in at least a third of the texts, nor when it is 0,
      // which the loop skips.
      const size_t point = rng() % 3 == 0 ? n : below(rng, n + 1);
      for (size_t k = 0; k < n; ++k) {
        if (k == point && k != 0) text += '.';
        // The first digit is made nonzero in three of four texts, so that most have as many
        // significant digits as n says; a leading zero would shorten them and miss the limit at 19
        // to 21.
        text += static_cast<char>('0' + (k == 0 && rng() % 4 ? 1 + rng() % 9 : rng() % 10));
      }
      // Only one text in four gets an exponent, from -30 to 29.
      if (i % 4 == 1) text += "eEdD"[rng() % 4] + std::to_string(static_cast<int>(rng() % 60) - 30);
    }
    check_against_strtod(text, &mismatches);
  }
  EXPECT_EQ(0, mismatches);
}

TEST(TextToDoubleOracle, DecimalsAgreeWithStrtod) {
  std::mt19937_64 rng(1100);
  int mismatches = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = (rng() & 1) ? "-" : "";
    // One text in eight may have up to 60 digits, far more than a double or a 64-bit integer
    // holds; the others stay at 20 or fewer.
    const size_t n = 1 + below(rng, rng() % 8 == 0 ? 60 : 20);
    // Both n and n + 1 lie past the last digit and give a text without a point.
    const size_t point = below(rng, n + 2);
    for (size_t k = 0; k < n; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + rng() % 10);
    }
    // Taking n off keeps long texts near the limits: n digits without a point are below 10^n, so
    // the value stays below 10^339 whatever the length. With n = 20 the exponent runs from -360 to
    // 319, which covers both overflow and underflow.
    text += "eEdD"[rng() % 4] + std::to_string(static_cast<int>(rng() % 680) - 340 - static_cast<int>(n));
    check_against_strtod(text, &mismatches);
  }
  EXPECT_EQ(0, mismatches);
}

// ---------------------------------------------------------------- int_to_text

TEST(IntToText, SignedDecimal) {
  // INT32_MIN is the row to watch: its magnitude, 2147483648, does not fit an int32_t, so it
  // cannot be written by negating first.
  const struct {
    int32_t n;
    const char *text;
  } rows[] = {{0, "0"}, {7, "7"}, {-5, "-5"}, {-777, "-777"}, {1000, "1000"},
              {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto &row : rows) {
    char out[textconv::kIntTextSize];
    const size_t n = int_to_text(row.n, out);
    EXPECT_STREQ(row.text, out);
    // The returned length leaves out the terminating zero, as for double_to_text.
    EXPECT_EQ(std::strlen(row.text), n);
  }
}

// ---------------------------------------------------------------- double_to_text

struct TextRow {
  const char *name;
  double x;
  const char *text;
};
void PrintTo(const TextRow &row, std::ostream *os) { *os << row.name; }

class DoubleToText : public ::testing::TestWithParam<TextRow> {};

// text_of returns a std::string, so this compares characters; two char pointers would be compared
// as addresses.
TEST_P(DoubleToText, WritesTheRow) { EXPECT_EQ(GetParam().text, text_of(GetParam().x)); }

// The rows fix the format: 16 significant digits, trailing zeros removed, and an exponent of at
// least three digits. Numbers from 0.0001 to below 1e16 are written without an exponent. Ties are
// judged on the exact binary value: 562949953421312.25 ends in .2 and 562949953421312.75 in .8,
// the even digit each time. For NaNs only the sign counts, so a signaling one still reads
// "1.#QNAN".
INSTANTIATE_TEST_SUITE_P(
    Rows, DoubleToText,
    ::testing::Values(
        TextRow{"Zero", 0.0, "0"}, TextRow{"NegativeZero", -0.0, "-0"}, TextRow{"One", 1.0, "1"},
        TextRow{"Reading", 11.11, "11.11"}, TextRow{"Invalid", -777.0, "-777"},
        TextRow{"ProductOfThree", 3.3000000000000003, "3.3"}, TextRow{"ProductOfTen", 11.0, "11"},
        TextRow{"ProductOfEleven", 12.100000000000001, "12.1"}, TextRow{"ProductOfSixteen", 17.6, "17.6"},
        TextRow{"SixteenDigitsKept", 7.700000000000001e-9, "7.700000000000001e-009"},
        TextRow{"ScientificLarge", 1.1e20, "1.1e+020"}, TextRow{"FixedLowerBoundary", 0.0001, "0.0001"},
        TextRow{"ScientificBelowBoundary", 0.00001, "1e-005"},
        TextRow{"FixedSmall", 0.00012345, "0.00012345"},
        TextRow{"FixedUpperBoundary", 1e15, "1000000000000000"},
        TextRow{"FixedWithFraction", 999999999999999.9, "999999999999999.9"},
        TextRow{"FixedLargest", 9999999999999998.0, "9999999999999998"},
        TextRow{"ScientificAboveBoundary", 1e16, "1e+016"},
        TextRow{"RoundsUpIntoScientific", 99999999999999999.0, "1e+017"},
        TextRow{"RoundedTo16Digits", 123456789012345678.0, "1.234567890123457e+017"},
        TextRow{"Third", 1.0 / 3.0, "0.3333333333333333"}, TextRow{"TwoThirds", 2.0 / 3.0, "0.6666666666666666"},
        TextRow{"Tenth", 0.1, "0.1"}, TextRow{"NegativeFraction", -2.5, "-2.5"},
        TextRow{"TieToEvenDown", 1125899906842624.5, "1125899906842624"},
        TextRow{"TieToEvenUp", 1125899906842625.5, "1125899906842626"},
        TextRow{"QuarterTieDown", 562949953421312.25, "562949953421312.2"},
        TextRow{"QuarterTieUp", 562949953421312.75, "562949953421312.8"},
        TextRow{"ScientificTie", 21 * 0x1p-21, "1.001358032226562e-005"},
        TextRow{"Longest", -1.2345678901234567e-308, "-1.234567890123457e-308"},
        TextRow{"MaxDouble", DBL_MAX, "1.797693134862316e+308"}, TextRow{"MinNormal", kMinNormal, "2.225073858507201e-308"},
        TextRow{"MinSubnormal", kMinSub, "4.940656458412465e-324"},
        TextRow{"ThreeDigitExponent", 1e100, "1e+100"}, TextRow{"Infinity", kInf, "1.#INF"},
        TextRow{"NegativeInfinity", -kInf, "-1.#INF"}, TextRow{"QuietNaN", kQuietNan, "1.#QNAN"},
        TextRow{"DefaultNaN", kNegativeNan, "-1.#IND"},
        TextRow{"NegativeNaNWithPayload", from_bits(0xFFF0000000000001u), "-1.#IND"},
        TextRow{"SignalingNaN", from_bits(0x7FF0000000000001u), "1.#QNAN"}),
    row_name<TextRow>);

// printf's "%.16g" with its exponent widened to three digits.
std::string printf_g16(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.16g", x);
  std::string s = buf;
  const size_t e = s.find('e');
  // From the 'e' on, "e-05" has four characters, and a zero after the sign makes it "e-005".
  // "e+100" has five and stays, as does the output of a C library that writes three digits anyway.
  if (e != std::string::npos && s.size() - e == 4) s.insert(e + 2, "0");
  return s;
}

TEST(DoubleToTextOracle, AgreesWithPrintf) {
  std::mt19937_64 rng(2016);
  int mismatches = 0;
  for (int i = 0; i < 30000; ++i) {
    // Raw bits spread over all exponents, most of them far from the change of notation. The odd
    // rounds get exponent fields 1003 to 1082 instead, magnitudes from 2^-20 to just under 2^60,
    // which takes in both 0.0001 and 1e16. Each fifth round replaces the number by a multiple of
    // 1/1024 between about -977 and 977.
    uint64_t b = rng();
    // Every other one near the fixed range, where the notation changes.
    if (i & 1) b = (b & 0x800FFFFFFFFFFFFFu) | (static_cast<uint64_t>(1023 - 20 + static_cast<int>(rng() % 80)) << 52);
    // Some with short decimal forms, so that trailing zeros are removed.
    if (i % 5 == 0) b = bits_of(static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / 1024.0);
    const double x = from_bits(b);
    // The C library spells these differently from "1.#INF" and "1.#QNAN"; the rows above cover
    // them.
    if (std::isnan(x) || std::isinf(x)) continue;
    const std::string want = printf_g16(x), got = text_of(x);
    if (want != got && ++mismatches < 10) ADD_FAILURE() << describe(x) << ": want " << want << ", got " << got;
  }
  EXPECT_EQ(0, mismatches);
}

// ---------------------------------------------------------------- floating-point mode

TEST(HostMode, ConversionsIgnoreRoundingAndPrecision) {
  // Most of these are inexact or lie on a tie, so a conversion that relied on the current rounding
  // mode would tend to give a different last bit: 1e23 is no double, and 9007199254740993 would go
  // up instead of to even.
  const char *texts[] = {"0.1", "-3.3", "2.2250738585072011e-308", "9007199254740993", "1e23", "0x1.00000000000018p0",
                         "&H7FFFFFFFFFFFFFFF", "1.5d3", "123456789012345678901234567890e-350", "7e-9"};
  const double values[] = {0.1, 1.0 / 3.0, 7.700000000000001e-9, 1125899906842624.5, DBL_MAX, kMinSub, 1.1e20};
  const auto run = [&] {
    std::vector<std::string> out;  // nothing here may format through the C library
    // The result is kept as the decimal text of its bits, an integer, so that a change in the last
    // bit shows and no floating-point formatting takes part.
    for (const char *t : texts) out.push_back(std::to_string(bits_of(text_to_double(t))));
    for (double x : values) out.push_back(text_of(x));
    return out;
  };
  const std::vector<std::string> normal = run();
  std::vector<std::string> foreign;
  {
    // The mode belongs to this block, so the reference run comes before it and the comparison
    // after it.
    ForeignFpMode mode;
    // Without this check the test would pass even if the mode had not changed, as both runs would
    // then be the same.
    ASSERT_TRUE(rounds_upward());
    foreign = run();
  }
  EXPECT_EQ(normal, foreign);
}

}  // namespace
