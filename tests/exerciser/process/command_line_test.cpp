// fictcall under Windows splitting its own command line: whole command lines, byte for byte.
#include <sys/stat.h>

#include "fictcall_process.h"

namespace fictcall_process {
namespace {

// A whole command line, argument 0 included. In it {program} is the program's
// path in quotes, {fixture} and {fictdev} the libraries' paths, {folder} a
// folder with blanks in its name that holds a copy of the fixture, "the
// fixture.dll", and {parent} the folder that holds that one.
struct LineRow {
  std::string name;
  std::string line;
  std::string out;
  const char *report = nullptr;
  std::vector<std::string> env = {};
};

void PrintTo(const LineRow &row, std::ostream *os) { *os << row.name; }

LineRow line_ok(std::string name, std::string line, std::string out, std::vector<std::string> env = {}) {
  return LineRow{std::move(name), std::move(line), std::move(out), nullptr, std::move(env)};
}

LineRow line_fail(std::string name, std::string line, const char *kind, std::string message) {
  return LineRow{std::move(name), std::move(line), std::move(message), kind};
}

class CommandLine : public testing::TestWithParam<LineRow> {
 protected:
  static void SetUpTestSuite() {
    if (!windows()) return;
    folder_ = new TempDir("fictcall_blanks");
    const std::string blanks = folder_->path + "/dir with blanks";
    ASSERT_EQ(mkdir(blanks.c_str(), 0755), 0);
    ASSERT_TRUE(copy_file(library_file(Lib::Fixture), blanks + "/the fixture.dll"));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  static std::string expand(const std::string &line) {
    return harness::expand(line, {{"program", "\"" + windows_path(fictcall().path()) + "\""},
                                  {"fixture", windows_argument(library(Lib::Fixture))},
                                  {"fictdev", windows_argument(library(Lib::Fictdev))},
                                  {"folder", windows_path(folder_->path + "/dir with blanks")},
                                  {"parent", windows_argument(windows_path(folder_->path))}});
  }

  static TempDir *folder_;
};

TempDir *CommandLine::folder_ = nullptr;

TEST_P(CommandLine, OutputAndExitCode) {
  const LineRow &row = GetParam();
  if (!windows()) GTEST_SKIP() << "a Windows test";
  SKIP_WITHOUT_COMMA_LOCALE(row.env);
  const std::string line = expand(row.line);
  Launch launch{{}, row.env};
  launch.line = line;
  const Outcome got = run(launch);
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  EXPECT_TRUE(row.report ? same_report(got.out, row.report, row.out) : same_output(got.out, row.out))
      << "line: " << escaped(line);
  EXPECT_EQ(got.exit_code, row.report ? 1 : 0);
}

std::vector<LineRow> windows_lines() {
  std::string controls;
  for (char c = 0x01; c <= 0x20; ++c) controls += c;
  return {
      line_ok("Plain", "{program} {fixture} ea 7", "1007\r\n"),
      // argument 0 is the program's, whatever it says, and the report names
      // the program's own file
      line_ok("ProgramUnquoted", "fictcall {fixture} ea 7", "1007\r\n"),
      line_ok("ProgramQuotedWithBlanks", "\"C:\\some folder\\fict call.exe\" {fixture} ea 7", "1007\r\n"),
      line_fail("ReportNamesTheModuleNotArgumentZero", "other.exe {fixture} ea abc", kConvert, not_a_number("abc")),
      // separators: every byte from 0x01 to 0x20, and only those
      line_ok("TabsSeparate", "{program}\t{fixture}\tea\t7", "1007\r\n"),
      line_ok("EveryControlByteSeparates", "{program}" + controls + "{fixture}" + controls + "ea" + controls + "7" + controls,
              "1007\r\n"),
      line_ok("DeleteDoesNotSeparate", "{program} {fixture} ea\x7F 7", ""),
      line_ok("NoBreakSpaceDoesNotSeparate", "{program} {fixture} ea\xA0 7", ""),
      line_ok("TrailingSeparators", "{program} {fixture} sa 3 4 \t\r\n", "5034\r\n"),
      // quotes
      line_ok("QuotedCommand", "{program} {fixture} \"ea\" 7", "1007\r\n"),
      line_ok("QuoteInsideArgument", "{program} {fixture} e\"a\" 7", "1007\r\n"),
      line_ok("QuotedStretchesJoined", "{program} {fixture} \"e\"\"a\" 7", "1007\r\n"),
      line_ok("EmptyStretchInsideArgument", "{program} {fixture} e\"\"a 7", "1007\r\n"),
      line_ok("QuotedStretchKeepsBlanks", "{program} {fixture} stdsbstr \"  3\" \"4  \"", "stdsbstr(T:'  3',T:'4  ')\r\n"),
      line_fail("QuotedStretchKeepsControlBytes", "{program} {fixture} cneadstr \"\t7\"", kConvert, not_a_number("\t7")),
      line_ok("QuotedBlankJoinsWords", "{program} {fixture} e\" \"a 7", ""),
      line_ok("UnclosedQuoteRunsToTheEnd", "{program} {fixture} stdnebstr \"7   ", "stdnebstr(T:'7   ')\r\n"),
      // an empty quoted pair at the start of an argument is skipped
      line_ok("EmptyPairSkipped", "{program} {fixture} ea \"\" 7", "1007\r\n"),
      line_ok("EmptyPairAtStartOfArgument", "{program} {fixture} ea \"\"7", "1007\r\n"),
      line_ok("EmptyPairsRepeated", "{program} \"\"\"\"{fixture} \"\" \"\"\t\"\"ea \"\"\"\"7", "1007\r\n"),
      line_ok("EmptyPairBeforeText", "{program} {fixture} stdeadstr \"\"\" 1 \"", "stdeadstr(T:' 1 ')\r\n"),
      // the count stops at the first empty argument: an unclosed quote at the end
      line_ok("CountStopsAtEmptyArgument", "{program} {fixture} sa 3 \"", "5052\r\n"),
      line_ok("CountStopsAtTrailingPair", "{program} {fixture} sa 3 \"\"", "5052\r\n"),
      line_ok("UnclosedQuoteWithText", "{program} {fixture} sa 3 \"4", "5034\r\n"),
      line_ok("NothingAfterTheProgram", "{program}", ""),
      line_ok("OnlySeparatorsAndPairs", "{program} \t\"\" \"\"", ""),
      line_ok("EmptyCommandLine", "", ""),
      // library paths with blanks
      line_ok("QuotedPathWithBlanks", "{program} \"{folder}\\the fixture.dll\" ea 7", "1007\r\n"),
      line_ok("PartlyQuotedPathWithBlanks", "{program} {parent}\\dir\" with \"blanks\\the\" \"fixture.dll ea 7", "1007\r\n"),
      line_fail("UnquotedPathWithBlanksSplits", "{program} {folder}\\the fixture.dll ea 7", kConvert, not_a_number("blanks\\the")),
      line_ok("FictdevEveryArgumentQuoted", "{program} \"{fictdev}\" \"stdsa\" \"100\" \"0\"", "500\r\n"),
      // the code page's bytes, and the locale's separator
      line_fail("HighBytes", "{program} {fixture} nea \x80\xE9\xFF", kConvert, not_a_number("\x80\xE9\xFF")),
      line_ok("CommaSeparator", "{program} {fictdev} sad \"0\" 2,0", "2,20000000000000018\r\n", kComma),
  };
}

INSTANTIATE_TEST_SUITE_P(Windows, CommandLine, testing::ValuesIn(windows_lines()), row_name<LineRow>);

}  // namespace
}  // namespace fictcall_process
