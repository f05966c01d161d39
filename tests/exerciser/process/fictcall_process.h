// What fictcall's process tests share: the program and libraries under test, and the row type most files fill.
//
// fictcall is run as a user runs it: exact arguments and environment in,
// standard output bytes and exit code out. The program and the libraries are
// the build's unless FICTCALL_PROGRAM, FICTCALL_FICTDEV, FICTCALL_FIXTURE,
// FICTCALL_NOISY, FICTCALL_ROUNDUP, FICTCALL_FAULTS, FICTCALL_MISBEHAVE or FICTCALL_PARTIAL name
// another build's, which the harness then starts through that build's
// launcher. The build's own program and libraries, those of this test's
// native build, serve as the reference that another build's output bytes must
// equal (cross_test.cpp).
//
// A file per subject: commands_test.cpp (every command), fixture_test.cpp
// (arguments, numbers and parameters), loading_test.cpp, fictdev_test.cpp,
// separator_test.cpp, output_test.cpp, faults_test.cpp (faults and their
// row type), library_path_test.cpp, command_line_test.cpp (Windows) and
// cross_test.cpp (another build against this one).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "process_harness.h"

namespace fictcall_process {

using harness::base_name;
using harness::copy_file;
using harness::dir_name;
using harness::escaped;
using harness::Launch;
using harness::Outcome;
using harness::place_of;
using harness::same_fault_report;
using harness::same_output;
using harness::Sink;
using harness::TempDir;
using harness::windows_argument;
using harness::windows_path;

// fictcall under test.
const harness::Program &fictcall();
// The native build's own fictcall, the reference of another build's.
const harness::Program &native_fictcall();
// Another build's program, not this test's own.
bool cross();
bool windows();

// A run of fictcall under test.
Outcome run(const Launch &launch);

// A path as the program under test takes it.
std::string path_arg(const std::string &path);
// What a run that names a file with a high byte adds to its environment.
std::vector<std::string> utf8_file_names();

enum class Lib {
  None, Fixture, Fictdev, Noisy, RoundUp, Faults, Misbehave, Missing, Partial, Text, Empty, Truncated, Directory
};

// The library's file on this machine.
std::string library_file(Lib lib);
// The library's path as the program under test takes it.
std::string library(Lib lib);
// The native build's own library, the reference for another build's.
std::string native_library(Lib lib);

// The two-line report of the program itself, whatever the eight hexadecimal
// digits of its place.
testing::AssertionResult same_report(const std::string &actual, const std::string &kind, const std::string &message);

extern const char *const kConvert;
extern const char *const kOverflow;
extern const char *const kInvalidOp;
extern const char *const kAccess;
extern const char kOverflowMessage[];
extern const char kInvalidOpMessage[];
extern const char kAccessMessage[];
extern const std::vector<std::string> kComma;

std::string not_a_number(const std::string &text);

// Bytes 1 to 255, in order.
std::string all_bytes();

bool comma_locale_installed();
bool needs_comma_locale(const std::vector<std::string> &env);

#define SKIP_WITHOUT_COMMA_LOCALE(env)                                                         \
  if (fictcall_process::needs_comma_locale(env) && !fictcall_process::comma_locale_installed()) \
  GTEST_SKIP() << "no fr_FR.UTF-8 locale on this machine (the comma_locale test generates it " \
                  "with localedef when it can)"

// One run: the library, the arguments after it, and either the exact output
// of a normal run (exit code 0) or the failure kind and the second line of the
// report (exit code 1). Instantiated in the subject files, as Runs.
struct Row {
  std::string name;
  Lib lib;
  std::vector<std::string> args;
  std::string out;
  const char *report = nullptr;
  std::vector<std::string> env = {};
  const char *not_on_windows = nullptr;  // why the row does not hold there
  bool only_on_windows = false;
};

inline void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

Row ok(std::string name, Lib lib, std::vector<std::string> args, std::string out, std::vector<std::string> env = {});
Row fail(std::string name, Lib lib, std::vector<std::string> args, const char *kind, std::string message,
         std::vector<std::string> env = {});
Row posix_only(Row row, const char *reason);

template <typename R>
std::string row_name(const testing::TestParamInfo<R> &info) {
  return info.param.name;
}

class Runs : public testing::TestWithParam<Row> {};

}  // namespace fictcall_process
