// fictcall's arguments, numbers and parameters, against the fixture and a library that rounds upward.
#include "fictcall_process.h"

namespace fictcall_process {
namespace {

// Pins down how fictcall reads its arguments and converts numbers, using libraries whose results
// reveal what they were passed. The fixture's results encode the parameters in their digits or
// spell them out as text, so a wrong default, order or rounding shows in the output. A second
// table repeats the conversion to single with a library that changes the rounding direction inside
// the process. Both tables feed the shared Runs test, and the row sizes depend on whether the
// program under test is a Windows one.
std::vector<Row> fixture_edges() {
  const Lib F = Lib::Fixture;
  // Longer than any buffer of the program; a Windows command line holds at
  // most 32767 characters.
  const size_t long_size = windows() ? 30000 : 100000;
  // The only non-zero digit comes last, so a text cut short anywhere would read as 0 instead of 7.
  const std::string long_digits = std::string(long_size - 1, '0') + "7";
  // The closing y shows in the same way that the report quotes the argument to its end.
  const std::string long_word = std::string(long_size - 1, 'x') + "y";
  // Row names count the library as the first argument and the command as the second, so in "sa",
  // "3", "4" the 3 is the third. The fixture's sa returns 5000 + 10 * first + second: 5034 for 3
  // and 4, 5132 for the defaults 11 and 22. Its ea returns 1000 + the number, so 99000 gives
  // 100000, printed as 100000 - 65536 = 34464, and -16536 gives -15536, printed as 50000. The two
  // long stdsas values are neighbouring doubles: the lower still rounds to the largest single, the
  // upper is the midpoint where overflow starts.
  return {
      // defaults: first number 11, second 22
      ok("DefaultFirstNumber", F, {"ea"}, "1011\r\n"),
      ok("DefaultBothNumbers", F, {"sa"}, "5132\r\n"),
      ok("DefaultSecondNumber", F, {"sa", "3"}, "5052\r\n"),
      ok("DefaultRealWrite", F, {"sad"}, "8011022\r\n"),
      ok("DefaultSingleWrite", F, {"stdsas"}, "55011022\r\n"),
      // the count of arguments
      posix_only(ok("EmptyArgumentEndsTheLine", F, {"ea", "", "abc"}, "1011\r\n"),
                 "Windows skips an empty quoted pair like a separator: see the Windows/CommandLine rows"),
      ok("EmptyCommandMatchesNothing", F, {"", "7"}, ""),
      ok("ArgumentsPastTheFourthIgnored", F, {"sa", "3", "4", "abc", "def"}, "5034\r\n"),
      fail("FourthArgumentReadForOneNumberCommand", F, {"ea", "7", "abc"}, kConvert, not_a_number("abc")),
      fail("ThirdArgumentReadForTextCommand", F, {"stdeadstr", "abc"}, kConvert, not_a_number("abc")),
      fail("FourthArgumentReadForTextCommand", F, {"stdsadstr", "3", "&H10"}, kConvert, not_a_number("&H10")),
      fail("NumbersReadBeforeTheCommandIsMatched", F, {"xyz", "abc"}, kConvert, not_a_number("abc")),
      fail("ThirdArgumentRejectedBeforeFourth", F, {"sa", "abc", "def"}, kConvert, not_a_number("abc")),
      // command names: exact bytes
      ok("CommandCaseMatters", F, {"EA", "7"}, ""),
      ok("CommandNotTrimmed", F, {"ea ", "7"}, ""),
      ok("CommandPrefixMatchesNothing", F, {"e", "7"}, ""),
      ok("CommandWithHighByteMatchesNothing", F, {"ea\xE9", "7"}, ""),
      // rounding to integer parameters, shown whole by a text export
      ok("HalfToEvenDown", F, {"nea", "2.5"}, "nea(I:2)\r\n"),
      ok("HalfToEvenUp", F, {"nea", "3.5"}, "nea(I:4)\r\n"),
      ok("HalfToEvenNegative", F, {"nea", "-2.5"}, "nea(I:-2)\r\n"),
      ok("NegativeHalfToZero", F, {"nea", "-0.5"}, "nea(I:0)\r\n"),
      ok("JustBelowInt32Max", F, {"nea", "2147483647.49"}, "nea(I:2147483647)\r\n"),
      fail("HalfAboveInt32Max", F, {"nea", "2147483647.5"}, kInvalidOp, kInvalidOpMessage),
      ok("HalfBelowInt32MinToEven", F, {"nea", "-2147483648.5"}, "nea(I:-2147483648)\r\n"),
      fail("BelowInt32Min", F, {"nea", "-2147483648.51"}, kInvalidOp, kInvalidOpMessage),
      fail("FourthOutOfRange", F, {"sa", "3", "3e9"}, kInvalidOp, kInvalidOpMessage),
      fail("ThirdOutOfRangeInTwoNumberCommand", F, {"csa", "3e9", "4"}, kInvalidOp, kInvalidOpMessage),
      // number texts
      ok("SeparatorAlone", F, {"nea", "."}, "nea(I:0)\r\n"),
      ok("ExponentWithoutDigits", F, {"nea", "1e"}, "nea(I:1)\r\n"),
      ok("BlanksAround", F, {"nea", "  7  "}, "nea(I:7)\r\n"),
      fail("TabBeforeNumber", F, {"nea", "\t7"}, kConvert, not_a_number("\t7")),
      fail("LoneSign", F, {"nea", "-"}, kConvert, not_a_number("-")),
      ok("BelowDoubleRange", F, {"nea", "1e-400"}, "nea(I:0)\r\n"),
      fail("BeyondDoubleRange", F, {"nea", "1e400"}, kOverflow, kOverflowMessage),
      fail("ExponentDigitPastLimit", F, {"nea", "1e5000"}, kConvert, not_a_number("1e5000")),
      fail("CommaUnderPointLocale", F, {"nea", "2,5"}, kConvert, not_a_number("2,5")),
      fail("HighBytesKeptInReport", F, {"nea", "\x80\xE9\xFF"}, kConvert, not_a_number("\x80\xE9\xFF")),
      ok("LongNumberArgument", F, {"nea", long_digits}, "nea(I:7)\r\n"),
      fail("LongRejectedArgumentReportedWhole", F, {"nea", long_word}, kConvert, not_a_number(long_word)),
      // integer results print as their low 16 bits, unsigned
      ok("IntegerAbove16Bits", F, {"ea", "99000"}, "34464\r\n"),
      ok("NegativeInteger", F, {"ea", "-16536"}, "50000\r\n"),
      ok("InvalidChannelValue", F, {"ea", "-1777"}, "64759\r\n"),
      // real and single values
      ok("RealWriteValueIsADouble", F, {"sad", "7", "1.00000001"}, "8007001.00000001024\r\n"),
      ok("RealWriteValueBeyondSingleRange", F, {"sad", "7", "1e300"}, "1.00000000000000005E300\r\n"),
      ok("SingleWriteValueIsASingle", F, {"stdsas", "7", "1.00000001"}, "55007001\r\n"),
      ok("SingleJustBelowOverflow", F, {"stdsas", "7", "340282356779733623858607532500980858880"},
         "3.4028234663852886E38\r\n"),
      fail("SingleAtOverflowMidpoint", F, {"stdsas", "7", "340282356779733661637539395458142568448"}, kOverflow,
           kOverflowMessage),
      fail("SingleOverflow", F, {"stdsas", "7", "1e39"}, kOverflow, kOverflowMessage),
      fail("NegativeSingleOverflow", F, {"stdsas", "7", "-1e39"}, kOverflow, kOverflowMessage),
      fail("SingleCheckedBeforeChannel", F, {"stdsas", "3e9", "1e39"}, kOverflow, kOverflowMessage),
      fail("SingleWriteChannelOutOfRange", F, {"stdsas", "3e9", "2"}, kInvalidOp, kInvalidOpMessage),
      // texts pass as typed, an absent one as the empty text
      ok("TextAsTyped", F, {"stdeadstr", " 1.50 "}, "stdeadstr(T:' 1.50 ')\r\n"),
      ok("TextNotTheNumber", F, {"cebstr", "1e5"}, "cebstr(T:'1e5')\r\n"),
      ok("AbsentTextIsEmpty", F, {"stdneadstr"}, "stdneadstr(T:'')\r\n"),
      ok("AbsentFourthTextIsEmpty", F, {"csadstr", "3"}, "csadstr(T:'3',T:'')\r\n"),
      ok("BothTextsAbsent", F, {"stdsbstr"}, "stdsbstr(T:'',T:'')\r\n"),
      ok("LongTextArgumentAndResult", F, {"cneadstr", long_digits}, "cneadstr(T:'" + long_digits + "')\r\n"),
      // results the library owns
      ok("NullTextResult", F, {"nsb", "404"}, "\r\n"),
      ok("NullTextResultOfTextExport", F, {"cnsbstr", "404"}, "\r\n"),
  };
}

// Row names need to be unique only within this table, since the prefix becomes part of the full
// test name.
INSTANTIATE_TEST_SUITE_P(Fixture, Runs, testing::ValuesIn(fixture_edges()), row_name<Row>);

// A library that rounds upward from its start-up on: the single passed to
// stdsas, which it returns, is still the nearest one, ties to even.
std::vector<Row> library_rounding_upward() {
  const Lib U = Lib::RoundUp;
  // Each expected value is one that upward rounding would miss. Upward, 0.7 would become about
  // 0.70000005, -0.1 about -0.09999999, and the tie 1 + 2^-24 would become 1 + 2^-23 instead of
  // the even 1. 7e-46 lies just under half the smallest single, about 1.4e-45, so the nearest is
  // 0, where upward gives that smallest single. The last value would go past the largest single to
  // infinity.
  return {
      ok("SingleNearestBelow", U, {"stdsas", "0", "0.7"}, "0.699999988079071045\r\n"),
      ok("NegativeSingleNearestFurtherFromZero", U, {"stdsas", "0", "-0.1"}, "-0.100000001490116119\r\n"),
      ok("SingleTieToEvenBelow", U, {"stdsas", "0", "1.000000059604644775390625"}, "1\r\n"),
      ok("BelowHalfTheSmallestSingleIsZero", U, {"stdsas", "0", "7e-46"}, "0\r\n"),
      ok("AboveTheLargestSingleBelowTheMidpoint", U, {"stdsas", "0", "340282356779733623858607532500980858880"},
         "3.4028234663852886E38\r\n"),
  };
}

// Runs is instantiated twice in this file, so this prefix must differ from Fixture.
INSTANTIATE_TEST_SUITE_P(RoundUpLibrary, Runs, testing::ValuesIn(library_rounding_upward()), row_name<Row>);

}  // namespace
}  // namespace fictcall_process
