// Bad input in process: texts of a mebibyte for the readers of both
// deliverables (the command line cannot carry one: Linux limits a single
// argument to 128 KiB), and the inputs on which the fuzz targets found a
// conversion breaking its rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fictdev.h"
#include "loader.h"
#include "numeric/wide.h"
#include "realtext.h"
#include "textconv.h"

namespace {

// Runs text and number conversions against tables of expected results, at sizes and values where a
// parser or an integer conversion tends to go wrong. Four parameterised suites call realtext and
// textconv directly: a rows function builds the cases, the instantiation names them and one test
// body checks each row. The last two tests load the built library and call its exports through
// function pointers, so the same rules are checked across the C interface. Within the wrapping
// test the order of calls matters, because a read-back sees what the preceding write left.
constexpr size_t kMebibyte = size_t{1} << 20;

using numeric::bits_of;
using numeric::from_bits;

std::string repeat(char c, size_t n = kMebibyte) { return std::string(n, c); }

// --- parse_real, the exerciser's reader ---------------------------------------

struct RealRow {
  std::string name;
  std::string text;
  char separator;
  realtext::Parse result;
  // Rejected and Overflow rows carry 0 here as a filler that the test doesn't compare.
  double value;  // when Ok
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing row is shown by its
// name and not by its contents, which may be a mebibyte long.
void PrintTo(const RealRow &row, std::ostream *os) { *os << row.name; }

class ParseReal : public testing::TestWithParam<RealRow> {};

TEST_P(ParseReal, ResultAndValue) {
  const RealRow &row = GetParam();
  // No Ok row expects -1, so a reader that reports Ok without storing a value fails the
  // comparison.
  double got = -1.0;
  const realtext::Parse result = realtext::parse_real(row.text.c_str(), row.separator, &got);
  ASSERT_EQ(static_cast<int>(result), static_cast<int>(row.result)) << "0 Ok, 1 Rejected, 2 Overflow";
  if (result == realtext::Parse::Ok) {
    EXPECT_EQ(got, row.value);
  }
}

const realtext::Parse kOk = realtext::Parse::Ok;
const realtext::Parse kRejected = realtext::Parse::Rejected;
const realtext::Parse kOverflow = realtext::Parse::Overflow;

// The largest double is about 1.8e308. 310 sevens are about 7.8e309 and overflow, while 308 nines
// are 10^308 - 1, which rounds to the same double as 1e308. A fraction too small for a double is
// Ok with 0, not an error.
std::vector<RealRow> parse_real_rows() {
  return {
      // a mebibyte
      {"MebibyteOfDigits", repeat('7'), '.', kOverflow, 0},
      {"MebibyteOfZerosThenOne", repeat('0') + "1", '.', kOk, 1.0},
      {"MebibyteFractionAfterOne", "1." + repeat('0') + "1", '.', kOk, 1.0},
      {"MebibyteFractionBelowRange", "0." + repeat('0') + "1", '.', kOk, 0.0},
      {"MebibyteOfBlanksAround", repeat(' ') + "7" + repeat(' '), '.', kOk, 7.0},
      {"MebibyteOfDigitsThenLetter", repeat('7') + "x", '.', kRejected, 0},
      {"MebibyteOfSeparators", repeat(','), ',', kRejected, 0},
      {"MebibyteOfExponentZeros", "1e" + repeat('0') + "5", '.', kOk, 1e5},
      // found by fuzzing: enough integer digits overflow without an exponent
      {"IntegerDigitsBeyondRange", repeat('7', 310), '.', kOverflow, 0},
      {"IntegerDigitsBeyondRangeAfterBlanks", "     " + repeat('7', 360), '.', kOverflow, 0},
      {"IntegerDigitsBeyondRangeCommaSeparator", repeat('9', 310) + ",5", ',', kOverflow, 0},
      {"IntegerDigitsWithinRange", repeat('9', 308), '.', kOk, 1e308},
  };
}

// The row's name becomes part of the test's name, so it must be unique within its table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reliability, ParseReal, testing::ValuesIn(parse_real_rows()),
                         [](const testing::TestParamInfo<RealRow> &p) { return p.param.name; });

// --- text_to_int and text_to_double, the library's readers -------------------------

struct IntRow {
  std::string name;
  std::string text;
  int32_t value;
};

void PrintTo(const IntRow &row, std::ostream *os) { *os << row.name; }

class TextToInt : public testing::TestWithParam<IntRow> {};

TEST_P(TextToInt, Value) { EXPECT_EQ(textconv::text_to_int(GetParam().text.c_str()), GetParam().value); }

// Decimal digits and radix digits leave the range differently. A decimal magnitude stops at
// 4294967295, whose 32 bits read as signed are -1; &H and &B digits keep their low 32 bits, which
// are all ones in these rows and so also give -1.
std::vector<IntRow> text_to_int_rows() {
  return {
      {"MebibyteOfDigitsClamps", repeat('9'), -1},
      {"MebibyteOfZerosThenDigits", repeat('0') + "42", 42},
      {"MebibyteOfBlanksThenRadix", repeat(' ') + "&H10", 16},
      {"MebibyteOfWhiteSpace", repeat('\t') + "-5", -5},
      {"MebibyteOfHexDigitsWraps", "&H" + repeat('F'), -1},
      {"MebibyteOfBinaryDigitsWraps", "&B" + repeat('1'), -1},
      {"MebibyteOfHighBytes", repeat('\xE9'), 0},
  };
}

INSTANTIATE_TEST_SUITE_P(Reliability, TextToInt, testing::ValuesIn(text_to_int_rows()),
                         [](const testing::TestParamInfo<IntRow> &p) { return p.param.name; });

struct DoubleRow {
  std::string name;
  std::string text;
  // Compared as bits because 0.0 == -0.0 holds for doubles, which would hide a lost or stray sign.
  uint64_t bits;  // the exact result, the sign of zero included
};

void PrintTo(const DoubleRow &row, std::ostream *os) { *os << row.name; }

class TextToDouble : public testing::TestWithParam<DoubleRow> {};

TEST_P(TextToDouble, Value) {
  const double got = textconv::text_to_double(GetParam().text.c_str());
  EXPECT_EQ(bits_of(got), GetParam().bits) << got << " wanted " << from_bits(GetParam().bits);
}

// In the scaled rows the exponent cancels the zeros: after 600 zeros the 1 stands in decimal place
// 601, so e601 brings it back to exactly 1. Both subnormal rows spell (2^53 + 3) * 2^-1076.
// Counted in least subnormals of 2^-1074 that is 2^51 + 0.75, which rounds to 2^51 + 1, the bits
// 0x0008000000000001.
std::vector<DoubleRow> text_to_double_rows() {
  const uint64_t one = bits_of(1.0), zero = 0, inf = 0x7FF0000000000000u;
  return {
      {"MebibyteOfDigits", repeat('7'), inf},
      {"MebibyteOfZerosThenOne", repeat('0') + "1", one},
      {"MebibyteFractionScaledBack", "0." + repeat('0') + "1e1048577", one},
      {"MebibyteFractionAfterOne", "1." + repeat('0') + "1", one},
      {"MebibyteOfHexDigits", "0x" + repeat('f'), inf},
      {"MebibyteOfBlanks", repeat(' ') + "1", one},
      {"MebibyteOfHighBytes", repeat('\xFF'), zero},
      // found by fuzzing: a sign that no number follows reads as plain 0.0
      {"SignWithoutNumber", "-", zero},
      {"SignThenBlank", "- 1", zero},
      {"SignThenHighBytes", "-\x82\x82", zero},
      {"WhiteSpaceThenSign", "\x0C-", zero},
      {"SignThenLineFeeds", "-\n\n&", zero},
      // found by fuzzing: digits past the first few hundred still count
      {"SixHundredDigitsScaledBack", "0." + repeat('0', 600) + "1e601", one},
      {"LongDigitsBeyondRange", "1" + repeat('0', 600), inf},
      // found by fuzzing, where the C library rounds wrongly: 2^-1023 and 3/4
      // of the least subnormal round up
      {"HexSubnormalThreeQuartersUp", "0x00." + repeat('0', 255) + "20000000000003", 0x0008000000000001u},
      {"HexSubnormalThreeQuartersUpScaled", "0x20000000000003p-1076", 0x0008000000000001u},
  };
}

INSTANTIATE_TEST_SUITE_P(Reliability, TextToDouble, testing::ValuesIn(text_to_double_rows()),
                         [](const testing::TestParamInfo<DoubleRow> &p) { return p.param.name; });

// --- double_to_text ---------------------------------------------------------------

struct WriteRow {
  std::string name;
  uint64_t bits;
  std::string text;
};

void PrintTo(const WriteRow &row, std::ostream *os) { *os << row.name; }

class DoubleToText : public testing::TestWithParam<WriteRow> {};

TEST_P(DoubleToText, Text) {
  char out[textconv::kDoubleTextSize];
  const size_t n = textconv::double_to_text(from_bits(GetParam().bits), out);
  // The text is taken by the returned length, so a wrong length fails even if the characters are
  // right.
  EXPECT_EQ(std::string(out, n), GetParam().text);
}

// Found by fuzzing: the exponent's three digits, and the texts of the
// values that are no numbers.
std::vector<WriteRow> double_to_text_rows() {
  // The two NaN rows differ only in the sign bit, yet each has a text of its own. Finite exponents
  // have at least three digits, so e-9 becomes e-009.
  return {
      {"NegativeExponentThreeDigits", bits_of(7.700000000000001e-9), "7.700000000000001e-009"},
      {"TwoDigitExponentWidened", 0x3100000000000200u, "1.131959884853468e-072"},
      {"PositiveExponentThreeDigits", bits_of(1.1e20), "1.1e+020"},
      {"ThreeDigitExponentAsIs", bits_of(1e100), "1e+100"},
      {"Infinity", 0x7FF0000000000000u, "1.#INF"},
      {"NegativeInfinity", 0xFFF0000000000000u, "-1.#INF"},
      {"QuietNaN", 0x7FF8000000000000u, "1.#QNAN"},
      {"IndefiniteNaN", 0xFFF8000000000000u, "-1.#IND"},
  };
}

INSTANTIATE_TEST_SUITE_P(Reliability, DoubleToText, testing::ValuesIn(double_to_text_rows()),
                         [](const testing::TestParamInfo<WriteRow> &p) { return p.param.name; });

// --- the text exports given a mebibyte ------------------------------------------------

TEST(MebibyteExports, ReadThroughTheLibrary) {
  Library lib(FICTDEV_PATH);
  ASSERT_TRUE(lib.loaded());
  // decltype takes the pointer type from the header's declaration without calling or linking the
  // function; the address itself comes from the loaded library.
  const auto write_binary = lib.get<decltype(&stdsbstr)>("stdsbstr");
  const auto write_analog = lib.get<decltype(&csadstr)>("csadstr");
  const auto short_name = lib.get<decltype(&cneadstr)>("cneadstr");
  ASSERT_TRUE(write_binary && write_analog && short_name);

  EXPECT_STREQ(write_binary(repeat('9').c_str(), "0"), "-1");
  EXPECT_STREQ(write_binary("5", (repeat(' ') + "1").c_str()), "5");
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the e that
  // follows would be read as part of \xE9.
  EXPECT_STREQ(short_name((repeat('0') + "1").c_str()), "entr\xE9" "e an. 1");
  EXPECT_STREQ(short_name(repeat('\x80').c_str()), "entr\xE9" "e an. 0");
  EXPECT_STREQ(write_analog("0", (repeat(' ') + "10").c_str()), "11");
  EXPECT_STREQ(write_analog("0", ("0." + repeat('0') + "1e1048577").c_str()), "1.1");
  EXPECT_STREQ(write_analog("0", repeat('7').c_str()), "1.#INF");
}

// The wrapping rules: products, negations and conversions out of range,
// which the sanitizer builds run under UndefinedBehaviorSanitizer.
TEST(Wrapping, OverflowAndOutOfRangeConversions) {
  Library lib(FICTDEV_PATH);
  ASSERT_TRUE(lib.loaded());
  const auto write = lib.get<decltype(&sa)>("sa");
  const auto read_back = lib.get<decltype(&rsa)>("rsa");
  const auto write_real = lib.get<decltype(&sad)>("sad");
  const auto binary_double = lib.get<decltype(&stdsbdouble)>("stdsbdouble");
  const auto binary_double_c = lib.get<decltype(&csbdouble)>("csbdouble");
  const auto reading_double = lib.get<decltype(&stdeadouble)>("stdeadouble");
  const auto binary_text = lib.get<decltype(&stdsbstr)>("stdsbstr");
  ASSERT_TRUE(write && read_back && write_real && binary_double && binary_double_c && reading_double && binary_text);

  // 5 * 1000000000 is 5000000000; less 2^32 that leaves 705032704.
  EXPECT_EQ(write(1000000000, 0), 705032704);
  // The read-back is the low 16 bits of the last write, sign included: 705032704 is 0x2A05F200,
  // and 0xF200 is -3584.
  EXPECT_EQ(read_back(0), -3584);
  EXPECT_EQ(write(INT32_MAX, 0), INT32_MAX - 4);  // 5 * (2^31 - 1) mod 2^32
  // An odd multiple of 2^31 is 2^31 modulo 2^32, so the product is INT32_MIN again, and its low 16
  // bits read back as 0.
  EXPECT_EQ(write(INT32_MIN, 0), INT32_MIN);
  EXPECT_EQ(read_back(0), 0);
  // The product -2147483650 lies two below the range and wraps to 2147483646.
  EXPECT_EQ(write(-429496730, 0), 2147483646);
  EXPECT_EQ(write_real(1.7976931348623157e308, 0), HUGE_VAL);
  EXPECT_EQ(write_real(-1.7e308, 0), -HUGE_VAL);
  EXPECT_EQ(write_real(4.9406564584124654e-324, 0), 4.9406564584124654e-324);

  // The value x86 conversions to a 32-bit integer give for NaN and for anything out of range.
  const double indefinite = -2147483648.0;
  EXPECT_EQ(binary_double(NAN, 0.0), indefinite);
  EXPECT_EQ(binary_double(HUGE_VAL, 1.0), indefinite);
  EXPECT_EQ(binary_double(1e300, 0.0), indefinite);
  // The tie rounds to the even 2147483648, one past the largest int32_t.
  EXPECT_EQ(binary_double(2147483647.5, 0.0), indefinite);
  EXPECT_EQ(binary_double(-2147483648.5, 0.0), indefinite);  // to even: in range
  EXPECT_EQ(binary_double(5.0, NAN), 0.0);                      // the channel negative
  EXPECT_EQ(binary_double_c(-1e19, 5.0), 0.0);
  EXPECT_EQ(binary_double_c(1e19, 5.0), 0.0);
  EXPECT_EQ(reading_double(-HUGE_VAL), -777.0);
  // Just beyond 2^63, about 9.22e18, so even a signed 64-bit integer cannot hold it.
  EXPECT_EQ(reading_double(9.3e18), -777.0);

  // The magnitude is clamped to 4294967295, which is -1 in 32 bits, and the minus sign then turns
  // it into 1.
  EXPECT_STREQ(binary_text("-4294967296", "0"), "1");
  EXPECT_STREQ(binary_text("4294967297", "0"), "-1");
  EXPECT_STREQ(binary_text("-2147483648", "0"), "-2147483648");
  EXPECT_STREQ(binary_text("&HFFFFFFFFFFFF", "0"), "-1");
  EXPECT_STREQ(binary_text(("&B" + std::string(70, '1')).c_str(), "1"), "-1");
  EXPECT_STREQ(binary_text(("&O" + std::string(30, '7')).c_str(), "1"), "-1");
  // When read as a double, &H digits wrap at 64 bits and not 32: the top bit alone is -2^63, and a
  // longer run of F keeps 64 ones, which is -1. The 0x form in the table above doesn't wrap and
  // reaches infinity.
  EXPECT_EQ(textconv::text_to_double("&H8000000000000000"), -9223372036854775808.0);
  EXPECT_EQ(textconv::text_to_double("&HFFFFFFFFFFFFFFFFFF"), -1.0);
}

}  // namespace
