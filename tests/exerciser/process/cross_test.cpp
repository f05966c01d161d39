// Another build's fictcall against this native one: the same output bytes and exit codes.
#include "fictcall_process.h"

namespace fictcall_process {
namespace {

// A report's program name and place differ from build to build; the rest of
// its bytes may not.
std::string normalised(const std::string &out) {
  const std::string module = " dans le module ";
  const size_t m = out.rfind("Exception ", 0) == 0 ? out.find(module) : std::string::npos;
  if (m == std::string::npos) return out;
  const size_t at = out.find(" \xE0 ", m);
  if (at == std::string::npos || at + 3 + 8 > out.size()) return out;
  return out.substr(0, m + module.size()) + "#" + out.substr(at, 3) + "#" + out.substr(at + 3 + 8);
}

struct SameRow {
  std::string name;
  Lib lib;
  std::vector<std::vector<std::string>> runs;  // arguments after the library
  std::vector<std::string> env = {};
};

void PrintTo(const SameRow &row, std::ostream *os) { *os << row.name; }

class SameAsNative : public testing::TestWithParam<SameRow> {};

TEST_P(SameAsNative, OutputBytesAndExitCode) {
  const SameRow &row = GetParam();
  if (!cross()) GTEST_SKIP() << "compares another build with this native one";
  SKIP_WITHOUT_COMMA_LOCALE(row.env);
  for (const std::vector<std::string> &args : row.runs) {
    Launch native{{native_library(row.lib)}, row.env};
    native.args.insert(native.args.end(), args.begin(), args.end());
    Launch other_build{{library(row.lib)}, row.env};
    other_build.args.insert(other_build.args.end(), args.begin(), args.end());
    const Outcome expected = harness::run(native_fictcall(), native);
    const Outcome got = run(other_build);
    std::string shown;
    for (const std::string &a : args) shown += " '" + escaped(a) + "'";
    EXPECT_TRUE(same_output(normalised(got.out), normalised(expected.out))) << "arguments:" << shown;
    EXPECT_EQ(got.exit_code, expected.exit_code) << "arguments:" << shown;
  }
}

// The 68 commands, in the order they are matched.
const char *const kCommandNames[] = {
    "ea", "nea", "ead", "nead", "sa", "nsa", "rsa", "sad", "nsad", "rsad", "eb", "neb", "sb", "nsb", "rsb",
    "titre", "detail", "stdea", "cea", "stdnea", "cnea", "stdead", "cead", "stdeas", "stdnead", "cnead",
    "stdsa", "csa", "stdnsa", "cnsa", "stdrsa", "crsa", "stdsad", "csad", "stdsas", "stdnsad", "cnsad",
    "stdrsad", "crsad", "stdrsas", "stdeb", "ceb", "stdneb", "cneb", "stdsb", "csb", "stdnsb", "cnsb",
    "stdtitre", "ctitre", "stddetail", "cdetail", "stdeadstr", "stdneadstr", "stdsadstr", "stdnsadstr",
    "stdebstr", "stdnebstr", "stdsbstr", "stdnsbstr", "ceadstr", "cneadstr", "csadstr", "cnsadstr", "cebstr",
    "cnebstr", "csbstr", "cnsbstr",
};

std::vector<SameRow> same_as_native() {
  std::vector<SameRow> rows;
  // Every command against both libraries, with numbers that reach the
  // channels, the errors, the rounding and the range checks.
  const std::vector<std::vector<std::string>> fictdev_args = {
      {}, {"0"}, {"1"}, {"-1"}, {"0", "3"}, {"3", "0"}, {"1", "7"}, {"0", "-1e300"}, {"1.5", "2.5"}};
  const std::vector<std::vector<std::string>> fixture_args = {
      {"7"}, {"3", "4"}, {"-2.5", "0.001"}, {"2147483647.49", "-2147483648.5"}, {"404"}};
  for (const char *c : kCommandNames) {
    std::vector<std::vector<std::string>> runs;
    for (const auto &a : fictdev_args) {
      runs.push_back({c});
      runs.back().insert(runs.back().end(), a.begin(), a.end());
    }
    rows.push_back(SameRow{std::string("Fictdev_") + c, Lib::Fictdev, runs});
    runs.clear();
    for (const auto &a : fixture_args) {
      runs.push_back({c});
      runs.back().insert(runs.back().end(), a.begin(), a.end());
    }
    rows.push_back(SameRow{std::string("Fixture_") + c, Lib::Fixture, runs});
  }

  // Real results: products with 1.1 in extended precision, then printed with
  // 18 digits; the library's own texts of them.
  const std::vector<std::string> reals = {
      "0.1", "0.3", "2.5", "3", "11", "-7.7", "1e-5", "0.0001", "123456789.123456789", "1e17", "1e18",
      "9.999999999999999e17", "1.1e20", "2.5e-300", "4.9e-324", "2.2250738585072014e-308",
      "1.7976931348623157e308", "1.6e308", "-1.6e308", "0.49999999999999994", "6.02214076e23", "1e-400", "-0"};
  SameRow products{"RealProducts", Lib::Fictdev, {}};
  SameRow texts{"RealTexts", Lib::Fictdev, {}};
  SameRow singles{"Singles", Lib::Fixture, {}};
  SameRow fixture_reals{"FixtureReals", Lib::Fixture, {}};
  for (const std::string &x : reals) {
    products.runs.push_back({"sad", "0", x});
    products.runs.push_back({"csad", "0", x});
    texts.runs.push_back({"stdsadstr", x, "0"});
    texts.runs.push_back({"csadstr", "0", x});
    singles.runs.push_back({"stdsas", "7", x});
    fixture_reals.runs.push_back({"sad", "7", x});
    fixture_reals.runs.push_back({"nea", x});
  }
  rows.push_back(products);
  rows.push_back(texts);
  rows.push_back(singles);
  rows.push_back(fixture_reals);

  // Texts, read by the library: integers, radix forms cannot pass the
  // exerciser's own reading, exponents can.
  rows.push_back(SameRow{"IntegerTexts", Lib::Fictdev,
                         {{"stdsbstr", "4000000000", "1"}, {"csbstr", "1", "-4294967296"}, {"stdsbstr", "2.7", "0"},
                          {"cebstr", "5"}, {"stdebstr", "1e3"}, {"cneadstr", "1.9"}, {"stdnebstr", " 1"}}});

  // Under the ',' separator.
  rows.push_back(SameRow{"Comma", Lib::Fictdev,
                         {{"ead", "1"}, {"sad", "0", "2,5"}, {"sad", "0", "1e20"}, {"ea", "2.5"}, {"ea", ","},
                          {"stdsadstr", "3", "0"}, {"csad", "0", "-0,001"}},
                         kComma});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Cross, SameAsNative, testing::ValuesIn(same_as_native()), row_name<SameRow>);

}  // namespace
}  // namespace fictcall_process
