// The exerciser's own reading and writing of real numbers.
#include "realtext.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using realtext::Parse;

// One case: format_real given x and separator must produce text exactly. The name becomes part of
// the test's name, so GoogleTest needs it unique within the table and made of letters, digits or
// underscores.
struct FormatRow {
  const char *name;
  double x;
  char separator;
  const char *text;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing row would show up as a dump of the struct's bytes instead of its name.
void PrintTo(const FormatRow &row, std::ostream *os) { *os << row.name; }

// Formats into a buffer of the size the header gives and checks the returned count against the
// terminator's position, so the count must leave the terminator out. The string is built from the
// count, so a wrong length also shows in the caller's comparison.
std::string format(double x, char separator) {
  char out[realtext::kRealTextSize];
  const size_t n = realtext::format_real(x, separator, out);
  EXPECT_EQ(n, std::strlen(out));
  return std::string(out, n);
}

class FormatReal : public testing::TestWithParam<FormatRow> {};

TEST_P(FormatReal, Text) {
  const FormatRow &row = GetParam();
  EXPECT_EQ(format(row.x, row.separator), row.text);
}

const double kInf = std::numeric_limits<double>::infinity();

// The rows pin 18 significant digits with trailing zeros dropped: 11.11 gives 2 digits before the
// separator and 16 after it, while 2.0 gives just "2". Fixed notation runs from 0.0001 up to 18
// integer digits; 0.00001 and 1e18 switch to an exponent written without a plus sign or padding.
// The sign is lost for negative zero and negative infinity but kept for finite numbers such as
// -1e20.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormatReal,
    testing::Values(
        FormatRow{"Zero", 0.0, '.', "0"},
        FormatRow{"NegativeZero", -0.0, '.', "0"},
        FormatRow{"Infinity", kInf, '.', "INF"},
        FormatRow{"NegativeInfinity", -kInf, '.', "INF"},
        FormatRow{"NotANumber", std::numeric_limits<double>::quiet_NaN(), '.', "NAN"},
        FormatRow{"InvalidChannel", -777.0, '.', "-777"},
        FormatRow{"AnalogReading", 11.11, '.', "11.1099999999999994"},
        FormatRow{"AnalogWriteOf11", 12.100000000000001, '.', "12.1000000000000014"},
        FormatRow{"AnalogWriteOf22", 24.200000000000003, '.', "24.2000000000000028"},
        FormatRow{"Gain", 1.1, '.', "1.10000000000000009"},
        FormatRow{"SmallestFixed", 0.0001, '.', "0.000100000000000000005"},
        FormatRow{"FixedThousandth", 0.001, '.', "0.00100000000000000002"},
        FormatRow{"LargestScientificBelow", 0.00001, '.', "1.00000000000000008E-5"},
        FormatRow{"LargestFixed", 1e17, '.', "100000000000000000"},
        FormatRow{"EighteenIntegerDigits", 123456789012345678.0, '.', "123456789012345680"},
        FormatRow{"SmallestScientificAbove", 1e18, '.', "1E18"},
        FormatRow{"ScientificWithFraction", 1.1e20, '.', "1.1E20"},
        FormatRow{"NegativeScientific", -1e20, '.', "-1E20"},
        FormatRow{"TinyScientific", 2.5e-300, '.', "2.49999999999999998E-300"},
        FormatRow{"SmallestSubnormal", 4.9406564584124654e-324, '.', "4.94065645841246544E-324"},
        FormatRow{"LargestDouble", DBL_MAX, '.', "1.79769313486231571E308"},
        FormatRow{"NegativeFraction", -1.5, '.', "-1.5"},
        FormatRow{"WholeNumber", 2.0, '.', "2"},
        FormatRow{"NearestDoubleBelowPower", 1e23, '.', "9.99999999999999916E22"},
        FormatRow{"CommaFixed", 11.11, ',', "11,1099999999999994"},
        FormatRow{"CommaBelowOne", 0.0001, ',', "0,000100000000000000005"},
        FormatRow{"CommaScientific", 1.1e20, ',', "1,1E20"},
        FormatRow{"CommaScientificNegativeExponent", 2.5e-300, ',', "2,49999999999999998E-300"}),
    [](const testing::TestParamInfo<FormatRow> &info) { return std::string(info.param.name); });

// One case for parse_real. The value column is compared only when the expected result is Ok; in
// the other rows its 0 is a filler.
struct ParseRow {
  const char *name;
  const char *text;
  char separator;
  Parse result;
  double value;  // when Ok
};

void PrintTo(const ParseRow &row, std::ostream *os) { *os << row.name; }

class ParseReal : public testing::TestWithParam<ParseRow> {};

TEST_P(ParseReal, Result) {
  const ParseRow &row = GetParam();
  // No row expects this number, so a parser that touches the output on failure, or forgets to set
  // it on success, is caught.
  double value = -12345.0;
  // A wrong verdict ends the case here, since the checks below depend on which verdict was due.
  ASSERT_EQ(realtext::parse_real(row.text, row.separator, &value), row.result) << "'" << row.text << "'";
  if (row.result == Parse::Ok) {
    EXPECT_EQ(value, row.value);
    // Negative zero compares equal to zero, so the row "-." needs the sign bit to be checked
    // separately.
    EXPECT_EQ(std::signbit(value), std::signbit(row.value));
  } else {
    // This branch covers Overflow as well as Rejected: neither may store an infinity or a partial
    // number.
    EXPECT_EQ(value, -12345.0) << "a rejected text leaves the number as it was";
  }
}

constexpr Parse Ok = Parse::Ok;
constexpr Parse No = Parse::Rejected;
// Overflow is expected for well-formed text whose magnitude exceeds the largest double. Text too
// small for a double is no error: 1e-400 is Ok with the value zero.
constexpr Parse Over = Parse::Overflow;

// The exponent rows fix a limit on its value, not on its length: 1e0000000002 is 100, and 1e4999
// is read whole and then overflows. In 1e5000 the last digit would pass the limit, so it is left
// over as trailing text and the whole text is rejected. A zero mantissa stays zero even with
// exponent 4999. Only blanks may surround the number, not tabs, and an exponent mark without
// digits counts as exponent zero.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseReal,
    testing::Values(
        ParseRow{"Integer", "42", '.', Ok, 42.0},
        ParseRow{"Fraction", "2.5", '.', Ok, 2.5},
        ParseRow{"LeadingBlanks", "   7", '.', Ok, 7.0},
        ParseRow{"TrailingBlanks", "7   ", '.', Ok, 7.0},
        ParseRow{"LeadingTabRejected", "\t7", '.', No, 0},
        ParseRow{"TrailingTabRejected", "7\t", '.', No, 0},
        ParseRow{"BlankInsideRejected", "1 000", '.', No, 0},
        ParseRow{"PlusSign", "+3", '.', Ok, 3.0},
        ParseRow{"MinusSign", "-3", '.', Ok, -3.0},
        ParseRow{"BlankAfterSignRejected", "- 3", '.', No, 0},
        ParseRow{"LoneSignRejected", "-", '.', No, 0},
        ParseRow{"LonePlusRejected", "+", '.', No, 0},
        ParseRow{"EmptyRejected", "", '.', No, 0},
        ParseRow{"BlanksOnlyRejected", "   ", '.', No, 0},
        ParseRow{"SeparatorAloneIsZero", ".", '.', Ok, 0.0},
        ParseRow{"SignAndSeparatorIsNegativeZero", "-.", '.', Ok, -0.0},
        ParseRow{"TrailingSeparator", "5.", '.', Ok, 5.0},
        ParseRow{"LeadingSeparator", ".5", '.', Ok, 0.5},
        ParseRow{"TwoSeparatorsRejected", "1.2.3", '.', No, 0},
        ParseRow{"ExponentWithoutDigitsIsZero", "1e", '.', Ok, 1.0},
        ParseRow{"ExponentSignWithoutDigits", "1e+", '.', Ok, 1.0},
        ParseRow{"UpperExponent", "1E2", '.', Ok, 100.0},
        ParseRow{"PlusExponent", "1e+2", '.', Ok, 100.0},
        ParseRow{"MinusExponent", "1e-2", '.', Ok, 0.01},
        ParseRow{"ExponentAfterSeparatorAlone", ".e5", '.', Ok, 0.0},
        ParseRow{"ExponentWithoutMantissaRejected", "e5", '.', No, 0},
        ParseRow{"SecondExponentRejected", "1e2e3", '.', No, 0},
        ParseRow{"ExponentLeadingZerosStayBelowLimit", "1e0000000002", '.', Ok, 100.0},
        ParseRow{"ExponentDigitPastLimitIsTrailingText", "1e5000", '.', No, 0},
        ParseRow{"NegativeExponentDigitPastLimit", "1e-5000", '.', No, 0},
        ParseRow{"ExponentJustPastLimitTaken", "1e4999", '.', Over, 0},
        ParseRow{"ExponentPastLimitOnZero", "0e4999", '.', Ok, 0.0},
        ParseRow{"BeyondDoubleRange", "1e400", '.', Over, 0},
        ParseRow{"NegativeBeyondDoubleRange", "-1e400", '.', Over, 0},
        ParseRow{"JustBeyondLargestDouble", "1.8e308", '.', Over, 0},
        ParseRow{"LargestDouble", "1.7976931348623157e308", '.', Ok, DBL_MAX},
        ParseRow{"BelowDoubleRangeIsZero", "1e-400", '.', Ok, 0.0},
        ParseRow{"SmallestSubnormal", "4.9406564584124654e-324", '.', Ok, 4.9406564584124654e-324},
        ParseRow{"ManyLeadingZeros",
                 "000000000000000000000000000000000000000000000000000000000000000000000000000001", '.', Ok, 1.0},
        ParseRow{"NearInt32Limit", "2147483647.49", '.', Ok, 2147483647.49},
        ParseRow{"CommaRejectedUnderPoint", "1,5", '.', No, 0},
        ParseRow{"CommaSeparator", "1,5", ',', Ok, 1.5},
        ParseRow{"PointRejectedUnderComma", "2.5", ',', No, 0},
        ParseRow{"CommaAloneIsZero", ",", ',', Ok, 0.0},
        ParseRow{"WordRejected", "abc", '.', No, 0},
        ParseRow{"InfinityRejected", "inf", '.', No, 0},
        ParseRow{"NanRejected", "nan", '.', No, 0},
        ParseRow{"HexadecimalRejected", "0x10", '.', No, 0},
        ParseRow{"RadixFormRejected", "&H10", '.', No, 0},
        ParseRow{"TrailingLetterRejected", "12abc", '.', No, 0},
        ParseRow{"HighByteRejected", "1\xE9", '.', No, 0}),
    [](const testing::TestParamInfo<ParseRow> &info) { return std::string(info.param.name); });

}  // namespace
