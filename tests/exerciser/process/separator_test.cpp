// fictcall under the user's decimal separator, as the locale variables choose it.
#include "fictcall_process.h"

namespace fictcall_process {
namespace {

// Skip reason for the rows that depend on LC_NUMERIC, a variable missing from this list.
const char kSystemLocale[] =
    "the Windows build reads the system default locale, which Wine takes from LC_ALL, LC_CTYPE or LANG";

// Takes a row by value and returns the changed copy. Runs skips it unless the program under test
// is a Windows one, and the prefix shows this in the test's name.
Row windows_only(Row row) {
  row.name = "Windows_" + row.name;
  row.only_on_windows = true;
  return row;
}

// Each row's last argument is its whole locale setting, because the run drops the locale variables
// it inherits. Rows that mention fr_FR are skipped where that locale is not installed, even
// AllOverridesNumeric, which expects a point.
std::vector<Row> separators() {
  const Lib D = Lib::Fictdev, F = Lib::Fixture;
  // NumericOverridesLang and NumericCategoryIsNotTheSystemLocale set the same two variables and
  // expect opposite separators, so each must stay limited to its own platform. The separator
  // applies to numbers the program reads or prints; texts to and from the library keep theirs.
  return {
      ok("CommaReal", D, {"ead", "1"}, "11,1099999999999994\r\n", kComma),
      fail("PointRejectedUnderComma", D, {"ea", "2.5"}, kConvert, not_a_number("2.5"), kComma),
      ok("CommaAccepted", D, {"ea", "2,5"}, "64759\r\n", kComma),
      ok("CommaAcceptedAndPrinted", F, {"sad", "7", "2,5"}, "8007002,5\r\n", kComma),
      ok("CommaAlone", D, {"ea", ","}, "0\r\n", kComma),
      ok("CommaScientific", D, {"sad", "0", "1e20"}, "1,10000000000000016E20\r\n", kComma),
      ok("TextPassedAsTypedUnderComma", F, {"stdsadstr", "2,5", "0"}, "stdsadstr(T:'2,5',T:'0')\r\n", kComma),
      ok("LibraryTextKeepsItsPoint", D, {"stdsadstr", "3", "0"}, "3.3\r\n", kComma),
      fail("HighBytesUnchangedUnderUtf8", F, {"nea", "\xE9\xFF"}, kConvert, not_a_number("\xE9\xFF"), kComma),
      posix_only(ok("NumericCategory", D, {"ead", "1"}, "11,1099999999999994\r\n", {"LC_NUMERIC=fr_FR.UTF-8"}),
                 kSystemLocale),
      ok("Lang", D, {"ead", "1"}, "11,1099999999999994\r\n", {"LANG=fr_FR.UTF-8"}),
      ok("AllOverridesNumeric", D, {"ead", "1"}, "11.1099999999999994\r\n",
         {"LC_ALL=C", "LC_NUMERIC=fr_FR.UTF-8"}),
      posix_only(ok("NumericOverridesLang", D, {"ead", "1"}, "11.1099999999999994\r\n",
                    {"LC_NUMERIC=C", "LANG=fr_FR.UTF-8"}),
                 kSystemLocale),
      // Windows: Wine's system locale follows LC_ALL, LC_CTYPE and LANG
      windows_only(ok("CharacterTypeSetsTheSystemLocale", D, {"ead", "1"}, "11,1099999999999994\r\n",
                      {"LC_CTYPE=fr_FR.UTF-8"})),
      windows_only(ok("NumericCategoryIsNotTheSystemLocale", D, {"ead", "1"}, "11,1099999999999994\r\n",
                      {"LC_NUMERIC=C", "LANG=fr_FR.UTF-8"})),
      ok("UnknownLocaleGivesPoint", D, {"ead", "1"}, "11.1099999999999994\r\n", {"LC_ALL=xx_YY.UTF-8"}),
      ok("NoLocaleVariableGivesPoint", D, {"ead", "1"}, "11.1099999999999994\r\n"),
  };
}

// Row names become part of the test names, so they must be unique within this list.
INSTANTIATE_TEST_SUITE_P(Separator, Runs, testing::ValuesIn(separators()), row_name<Row>);

}  // namespace
}  // namespace fictcall_process
