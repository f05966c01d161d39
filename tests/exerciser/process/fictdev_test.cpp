// fictcall against fictdev itself: its results, its texts, its missing exports, its rounding.
#include "fictcall_process.h"

namespace fictcall_process {
namespace {

// Checks fictcall's printed results and fault reports against the fictdev library. The rows are
// built as data and handed to the shared Runs test, which starts the program anew for each one. No
// row can therefore depend on another: rsa reads back 0 although earlier rows write to channel 0.
// Expected texts are single-byte, with \xE9 for the accented e, and the literal is split so that
// the next e is not read as part of the escape.
const char kEntreeAn0[] = "entr\xE9" "e an. 0";

// Argument order differs between commands: sa takes the value and then the channel, so "3", "0"
// gives 15, while csa takes the channel first and needs "0", "3" for the same result. With "3",
// "0", csa addresses channel 3 and gets the invalid-channel result.
std::vector<Row> against_fictdev() {
  const Lib D = Lib::Fictdev;
  // Integer results keep only their low 16 bits, so an invalid channel's -777 prints as 65536 -
  // 777 = 64759, while the real reading ead prints -777 itself. Channels round half to even: 0.5
  // becomes 0, a valid channel, and 1.5 becomes 2, an invalid one. In
  // MissingExportParameterFailsFirst, 3e9 does not fit a 32-bit integer, and the report is
  // EInvalidOp rather than EAccessViolation because the parameter is converted before the missing
  // export is called.
  return {
      ok("UnknownCommand", D, {"xyz"}, ""),
      ok("UpperCaseCommand", D, {"EA"}, ""),
      ok("DefaultChannelEleven", D, {"ea"}, "64759\r\n"),
      ok("StdWrite", D, {"stdsa", "100", "0"}, "500\r\n"),
      ok("WriteAbove16Bits", D, {"sa", "10000", "0"}, "50000\r\n"),
      ok("EachRunIsANewProcess", D, {"rsa", "0"}, "0\r\n"),
      ok("HalfRoundsToZero", D, {"ea", "0.5"}, "0\r\n"),
      ok("HalfRoundsToTwo", D, {"ea", "1.5"}, "64759\r\n"),
      ok("RealReading", D, {"ead", "1"}, "11.1099999999999994\r\n"),
      ok("RealReadingOfZero", D, {"ead", "0"}, "0\r\n"),
      ok("RealInvalidChannel", D, {"ead", "2"}, "-777\r\n"),
      fail("Abc", D, {"ea", "abc"}, kConvert, not_a_number("abc")),
      fail("RadixTextIsNotANumber", D, {"stdeadstr", "&H10"}, kConvert, not_a_number("&H10")),
      ok("SeparatorAlone", D, {"ea", "."}, "0\r\n"),
      ok("ExponentWithoutDigits", D, {"ea", "1e"}, "11\r\n"),
      fail("ExponentDigitPastLimit", D, {"ea", "1e5000"}, kConvert, not_a_number("1e5000")),
      fail("BeyondDoubleRange", D, {"ea", "1e400"}, kOverflow, kOverflowMessage),
      ok("BelowDoubleRange", D, {"ea", "1e-400"}, "0\r\n"),
      ok("JustBelowInt32Max", D, {"sb", "2147483647.49", "0"}, "65535\r\n"),
      fail("HalfAboveInt32Max", D, {"ea", "2147483647.5"}, kInvalidOp, kInvalidOpMessage),
      ok("HalfBelowInt32Min", D, {"sb", "-2147483648.5", "1"}, "0\r\n"),
      fail("MissingCExport", D, {"crsa", "0"}, kAccess, kAccessMessage),
      fail("MissingCRealExport", D, {"crsad", "0"}, kAccess, kAccessMessage),
      fail("MissingSingleExports", D, {"stdsas", "0", "1"}, kAccess, kAccessMessage),
      fail("MissingStdRealReading", D, {"stdeas", "0"}, kAccess, kAccessMessage),
      fail("MissingStdRealReadBack", D, {"stdrsas", "0"}, kAccess, kAccessMessage),
      fail("MissingExportParameterFailsFirst", D, {"crsa", "3e9"}, kInvalidOp, kInvalidOpMessage),
      ok("BoundButNoCommandStdrsb", D, {"stdrsb", "0"}, ""),
      ok("BoundButNoCommandStdeadouble", D, {"stdeadouble", "0"}, ""),
      ok("TextWithNoArgument", D, {"stdneadstr"}, std::string(kEntreeAn0) + "\r\n"),
      ok("CTextExport", D, {"cnebstr", "1"}, "entr\xE9" "e binaire 1\r\n"),
      ok("RealWrite", D, {"sad", "0", "2"}, "2.20000000000000018\r\n"),
      ok("StdRealWrite", D, {"stdsad", "0", "2"}, "2.20000000000000018\r\n"),
      ok("CRealWrite", D, {"csad", "0", "2"}, "2.20000000000000018\r\n"),
      ok("RealWriteOfEleven", D, {"sad", "0", "11"}, "12.1000000000000014\r\n"),
      // products rounded to 64 bits, then to the even double of a tie: one
      // rounding would print 2252.69000000000005, 45067.0000000000073,
      // -4505.82000000000062, 6.11709999999999613E-309, 15764.1000000000004
      ok("RealWriteTwiceRoundedAbove", D, {"sad", "0", "2047.9"}, "2252.69000000000051\r\n"),
      ok("StdRealWriteTwiceRoundedBelow", D, {"stdsad", "0", "40970"}, "45067\r\n"),
      ok("CRealWriteNegativeTwiceRoundedNearerZero", D, {"csad", "0", "-4096.2"}, "-4505.81999999999971\r\n"),
      ok("RealWriteSubnormalTwiceRoundedAbove", D, {"sad", "0", "5.561e-309"}, "6.11710000000000107E-309\r\n"),
      ok("RealWriteTwiceRoundedPastSixteenDigits", D, {"sad", "0", "14331"}, "15764.1000000000022\r\n"),
      ok("StdTextWriteTwiceRoundedAbove", D, {"stdsadstr", "2047.9", "0"}, "2252.690000000001\r\n"),
      ok("CTextWriteTwiceRoundedBelow", D, {"csadstr", "0", "40970"}, "45067\r\n"),
      ok("Write", D, {"sa", "3", "0"}, "15\r\n"),
      ok("CWriteChannelFirst", D, {"csa", "0", "3"}, "15\r\n"),
      ok("CWriteInvalidChannel", D, {"csa", "3", "0"}, "64759\r\n"),
      ok("StdTextWrite", D, {"stdsadstr", "3", "0"}, "3.3\r\n"),
      ok("CTextWrite", D, {"csadstr", "0", "3"}, "3.3\r\n"),
      ok("NameWithLeadingBlank", D, {"nea", "1"}, " entr\xE9" "e analogique 1\r\n"),
      ok("EmptyName", D, {"nsa", "1"}, "\r\n"),
      ok("DetailKeepsTrailingBlank", D, {"detail"}, "d\xE9tail de l'appareillage fictif \r\n"),
      ok("Title", D, {"ctitre"}, "titre (fictif)\r\n"),
      ok("BinaryInput", D, {"ceb", "-3"}, "1\r\n"),
  };
}

// googletest rejects duplicate row names within one instantiation, and names with characters other
// than ASCII letters, digits and underscores. The Fictdev prefix keeps a name such as
// JustBelowInt32Max apart from the fixture's row of the same name.
INSTANTIATE_TEST_SUITE_P(Fictdev, Runs, testing::ValuesIn(against_fictdev()), row_name<Row>);

}  // namespace
}  // namespace fictcall_process
