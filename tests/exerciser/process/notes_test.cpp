// fictcall's notes for a person on standard error, which change neither its output nor its exit code, and --help and --version.
#include "fictcall_process.h"

namespace fictcall_process {
namespace {

// One run: the exact standard output (or, exit code 1, the report of a
// missing binding) and exit code, and the one line on
// standard error (without its line end), or its start where the rest is the
// system's own words.
struct NoteRow {
  std::string name;
  Lib lib;
  std::vector<std::string> args;
  std::string out;
  int exit_code;
  std::string err;
  bool err_is_start = false;
};

void PrintTo(const NoteRow &row, std::ostream *os) { *os << row.name; }

std::string line_end() { return windows() ? "\r\n" : "\n"; }

class Notes : public testing::TestWithParam<NoteRow> {};

TEST_P(Notes, OnStandardErrorOnly) {
  const NoteRow &row = GetParam();
  std::vector<std::string> args;
  if (row.lib != Lib::None) args.push_back(library(row.lib));
  args.insert(args.end(), row.args.begin(), row.args.end());
  Launch launch{args};
  launch.capture_err = true;
  const Outcome got = run(launch);
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  // A run that fails is the library that did not load: the report of the
  // missing binding.
  EXPECT_TRUE(row.exit_code ? same_report(got.out, kAccess, kAccessMessage) : same_output(got.out, row.out));
  EXPECT_EQ(got.exit_code, row.exit_code);
  if (row.err_is_start) {
    EXPECT_EQ(got.err.compare(0, row.err.size(), row.err), 0) << escaped(got.err);
    EXPECT_GT(got.err.size(), row.err.size() + line_end().size()) << "no reason given: " << escaped(got.err);
    EXPECT_EQ(got.err.find('\n'), got.err.size() - 1) << "one line: " << escaped(got.err);
  } else {
    EXPECT_EQ(got.err, row.err.empty() ? "" : row.err + line_end());
  }
}

const char kUsage[] = "usage: fictcall LIBRARY COMMAND [NUMBER1 [NUMBER2]]";

std::vector<NoteRow> notes() {
  const std::string more = " (man fictcall lists them all)";
  return {
      {"NoArgumentsShowTheUsage", Lib::None, {}, "", 0, kUsage},
      {"CaseOfACommand", Lib::Fictdev, {"EA", "1"}, "", 0, "fictcall: 'EA' is no command; the nearest: ea" + more},
      {"TwoLettersSwapped", Lib::Fictdev, {"sdtsa", "100", "0"}, "", 0,
       "fictcall: 'sdtsa' is no command; the nearest: stdsa, stdnsa, stdrsa" + more},
      {"FarFromEveryName", Lib::Fictdev, {"xyzzy"}, "", 0, "fictcall: 'xyzzy' is no command" + more},
      {"ExportWithoutCommand", Lib::Fictdev, {"stdeadouble", "1"}, "", 0,
       "fictcall: 'stdeadouble' is an export but no command" + more},
      {"CommandRunsWithoutNote", Lib::Fictdev, {"ea", "1"}, "11\r\n", 0, ""},
      {"LibraryThatDidNotLoad", Lib::Missing, {"ea", "1"}, "", 1, "fictcall: cannot load " + library(Lib::Missing) + ": ",
       true},
      {"FileThatIsNoLibrary", Lib::Text, {"ea", "1"}, "", 1, "fictcall: cannot load " + library(Lib::Text) + ": ", true},
      {"Version", Lib::None, {"--version"}, "fictcall " FICTDEV_VERSION "\n", 0, ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Fictcall, Notes, testing::ValuesIn(notes()), row_name<NoteRow>);

// The help's first line is the usage; the rest is prose.
TEST(NotesHelp, UsageFirstThenProseOnStandardOutput) {
  const Outcome got = run(Launch{{"--help"}});
  EXPECT_EQ(got.out.compare(0, sizeof kUsage, std::string(kUsage) + "\n"), 0) << escaped(got.out);
  EXPECT_NE(got.out.find("man fictcall"), std::string::npos);
  EXPECT_EQ(got.exit_code, 0);
}

}  // namespace
}  // namespace fictcall_process
