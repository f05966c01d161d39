// fictcall loading its library: none, one without the exports, files that are no library, part of the names.
#include "fictcall_process.h"

namespace fictcall_process {
namespace {

std::vector<Row> loading() {
  return {
      ok("NoArguments", Lib::None, {}, ""),
      ok("EmptyLibraryPath", Lib::None, {"", "ea"}, ""),
      ok("LibraryOnly", Lib::Noisy, {}, "loaded\n"),
      ok("UnknownCommandStillLoads", Lib::Noisy, {"xyz"}, "loaded\n"),
      fail("NumbersReadBeforeLoading", Lib::Noisy, {"ea", "abc"}, kConvert, not_a_number("abc")),
      ok("MissingLibraryUnknownCommand", Lib::Missing, {"xyz"}, ""),
      ok("MissingLibraryBoundNameWithoutCommand", Lib::Missing, {"stdrsb", "0"}, ""),
      ok("BoundNameWithoutCommandStillLoads", Lib::Noisy, {"ceadouble", "0"}, "loaded\n"),
      fail("MissingLibrary", Lib::Missing, {"ea", "0"}, kAccess, kAccessMessage),
      fail("MissingLibraryNoParameter", Lib::Missing, {"titre"}, kAccess, kAccessMessage),
      fail("MissingLibraryParameterFailsFirst", Lib::Missing, {"ea", "3e9"}, kInvalidOp, kInvalidOpMessage),
  };
}

INSTANTIATE_TEST_SUITE_P(Loading, Runs, testing::ValuesIn(loading()), row_name<Row>);

// Paths that name no library: the load fails quietly, every binding stays
// empty, and a command ends with the missing-binding report.
std::vector<Row> not_libraries() {
  std::vector<Row> rows;
  for (const auto &[name, lib] : std::vector<std::pair<std::string, Lib>>{
           {"TextFile", Lib::Text}, {"EmptyFile", Lib::Empty}, {"TruncatedLibrary", Lib::Truncated},
           {"Directory", Lib::Directory}}) {
    rows.push_back(fail(name, lib, {"ea", "0"}, kAccess, kAccessMessage));
    rows.push_back(fail(name + "TextCommand", lib, {"cnsbstr", "1"}, kAccess, kAccessMessage));
    rows.push_back(ok(name + "UnknownCommand", lib, {"xyz"}, ""));
    rows.push_back(fail(name + "NumberReadFirst", lib, {"ea", "abc"}, kConvert, not_a_number("abc")));
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(NotALibrary, Runs, testing::ValuesIn(not_libraries()), row_name<Row>);

// A library with four of the names (ea, sa, cnsbstr, stdsadstr): those
// commands work, every other one finds its binding empty.
std::vector<Row> partial_library() {
  if (library(Lib::Partial).empty()) return {};
  const Lib P = Lib::Partial;
  return {
      ok("OneNumber", P, {"ea", "7"}, "1007\r\n"),
      ok("TwoNumbers", P, {"sa", "3", "4"}, "5034\r\n"),
      ok("Text", P, {"cnsbstr", "7"}, "cnsbstr(T:'7')\r\n"),
      ok("TwoTexts", P, {"stdsadstr", "3", "4"}, "stdsadstr(T:'3',T:'4')\r\n"),
      fail("MissingName", P, {"nea", "7"}, kAccess, kAccessMessage),
      fail("MissingOtherFamily", P, {"stdea", "7"}, kAccess, kAccessMessage),
      fail("MissingNoParameter", P, {"titre"}, kAccess, kAccessMessage),
      fail("MissingReal", P, {"sad", "7", "2.5"}, kAccess, kAccessMessage),
      fail("MissingText", P, {"stdnsbstr", "7"}, kAccess, kAccessMessage),
      ok("UnknownCommand", P, {"xyz"}, ""),
      ok("BoundNameWithoutCommand", P, {"crsb", "7"}, ""),
  };
}

INSTANTIATE_TEST_SUITE_P(PartialLibrary, Runs, testing::ValuesIn(partial_library()), row_name<Row>);

TEST(Loading, LibraryWithoutTheExportStillLoads) {
  const Outcome got = run(Launch{{library(Lib::Noisy), "ea", "0"}});
  ASSERT_EQ(got.out.substr(0, 7), "loaded\n");
  EXPECT_TRUE(same_report(got.out.substr(7), kAccess, kAccessMessage));
  EXPECT_EQ(got.exit_code, 1);
}

}  // namespace
}  // namespace fictcall_process
