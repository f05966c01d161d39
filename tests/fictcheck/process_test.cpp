// fictcheck run as a process, as a user or another project's CI runs it: its
// arguments in, its standard output bytes, standard error and exit code out.
//
// The program and the libraries are this build's unless FICTCHECK_PROGRAM,
// FICTCHECK_FICTDEV and FICTCHECK_SWAPPED name another build's, which the
// harness then starts through that build's launcher;
// FICTCHECK_CONVENTIONS=measured says that the program measures stdcall and
// cdecl (32-bit x86). The expected files name the library {library}.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_harness.h"

namespace {

using harness::setting;

const harness::Program &program() {
  static const harness::Program p = harness::Program::of_build(setting("FICTCHECK_PROGRAM", FICTCHECK_PATH));
  return p;
}

// A path of this machine as the program takes it.
std::string path_arg(const std::string &path) { return program().path_arg(path); }

using harness::Outcome;

// Runs the program with args, its standard error read too.
Outcome run(const std::vector<std::string> &args) {
  harness::Launch launch{args};
  launch.capture_err = true;
  return harness::run(program(), launch);
}

std::string fictdev() { return setting("FICTCHECK_FICTDEV", FICTDEV_PATH); }
std::string swapped() { return setting("FICTCHECK_SWAPPED", FICTCHECK_SWAPPED_PATH); }

// An expected output of the source tree, the library's path in it as the
// program was given it. The convention column has its own files where it is
// measured.
std::string expected(const std::string &name, const std::string &library, bool conventions_differ) {
  std::string file_name = name;
  if (conventions_differ && setting("FICTCHECK_CONVENTIONS", "") == "measured")
    file_name.insert(file_name.rfind('.'), ".x86-32");
  const std::string file = std::string(FICTCHECK_EXPECTED_DIR) + "/" + file_name;
  const std::string text = harness::read_file(file);
  EXPECT_FALSE(text.empty()) << file;
  // In JSON, a Windows path's backslashes are escaped.
  std::string shown;
  const bool json = file_name.size() > 5 && file_name.compare(file_name.size() - 5, 5, ".json") == 0;
  for (const char c : library) shown += json && (c == '\\' || c == '"') ? std::string("\\") + c : std::string(1, c);
  return harness::expand(text, {{"library", shown}});
}

// The text of a message on standard error, without its line end (CR LF from
// a Windows program).
std::string line_of(const std::string &err) {
  std::string s = err;
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!s.empty() && s.back() == '\r') s.pop_back();
  EXPECT_EQ(s.find('\n'), std::string::npos) << "more than one line: " << err;
  return s;
}

const char kUsage[] = "usage: fictcheck [--json] [--timeout SECONDS] LIBRARY";

TEST(FictcheckRun, FictdevConformsInTheTable) {
  const std::string lib = path_arg(fictdev());
  const Outcome o = run({lib});
  EXPECT_EQ(o.out, expected("fictdev.txt", lib, true));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.exit_code, 0);
}

TEST(FictcheckRun, FictdevConformsInJson) {
  const std::string lib = path_arg(fictdev());
  const Outcome o = run({"--json", lib});
  EXPECT_EQ(o.out, expected("fictdev.json", lib, false));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.exit_code, 0);
}

TEST(FictcheckRun, SwappedArgumentsFailTheOneExport) {
  const std::string lib = path_arg(swapped());
  const Outcome o = run({lib});
  EXPECT_EQ(o.out, expected("swapped.txt", lib, true));
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.exit_code, 1);
}

TEST(FictcheckRun, NoLibraryIsAUsageError) {
  const Outcome o = run({});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(line_of(o.err), std::string("fictcheck: no library named; ") + kUsage);
  EXPECT_EQ(o.exit_code, 2);
}

TEST(FictcheckRun, UnknownOptionIsAUsageError) {
  const Outcome o = run({"--frobnicate", path_arg(fictdev())});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(line_of(o.err), std::string("fictcheck: unknown option --frobnicate; ") + kUsage);
  EXPECT_EQ(o.exit_code, 2);
}

TEST(FictcheckRun, TimeoutOfZeroSecondsIsAUsageError) {
  const Outcome o = run({"--timeout", "0", path_arg(fictdev())});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(line_of(o.err), "fictcheck: --timeout takes a whole number of seconds from 1 to 3600");
  EXPECT_EQ(o.exit_code, 2);
}

// Standard output without the CR of a Windows program's text mode.
std::string text_of(const std::string &out) {
  std::string s;
  for (const char c : out)
    if (c != '\r') s += c;
  return s;
}

TEST(FictcheckRun, TimeoutWithItsValueAfterAnEqualsSign) {
  const std::string lib = path_arg(fictdev());
  const Outcome o = run({"--timeout=2", lib});
  EXPECT_EQ(o.out, expected("fictdev.txt", lib, true));
  EXPECT_EQ(o.exit_code, 0);
}

TEST(FictcheckRun, RequireFictdevOfFictdevConforms) {
  const std::string lib = path_arg(fictdev());
  const Outcome o = run({"--require", "fictdev", lib});
  EXPECT_EQ(o.out, expected("fictdev.txt", lib, true));
  EXPECT_EQ(o.exit_code, 0);
}

// A CI job pointed at a library without the names it needs fails.
TEST(FictcheckRun, RequiredNameAbsentFails) {
  const Outcome o = run({"--require=sa,crsa", path_arg(fictdev())});
  EXPECT_NE(o.out.find("\ncrsa          no       -           fails     required, but the library does not export crsa\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("\n86 names: 80 present, 6 absent, 1 not conforming\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.exit_code, 1);
}

TEST(FictcheckRun, RequireOfANameNotInTheInterfaceIsAUsageError) {
  for (const char *names : {"sa,nosuch", "sa,", ""}) {
    const Outcome o = run({"--require", names, path_arg(fictdev())});
    EXPECT_EQ(o.out, "") << names;
    EXPECT_EQ(line_of(o.err), "fictcheck: --require takes all, fictdev or names of the interface separated by commas")
        << names;
    EXPECT_EQ(o.exit_code, 2) << names;
  }
}

TEST(FictcheckRun, VersionAndHelp) {
  const Outcome version = run({"--version"});
  EXPECT_EQ(text_of(version.out), "fictcheck " FICTCHECK_VERSION "\n");
  EXPECT_EQ(version.exit_code, 0);
  const Outcome help = run({"--help"});
  const std::string out = text_of(help.out);
  EXPECT_EQ(out.compare(0, sizeof kUsage, std::string(kUsage) + "\n"), 0) << out;
  for (const char *option : {"--json", "--timeout SECONDS", "--timeout=SECONDS", "--require all|fictdev|NAME,...",
                             "--version", "--help, -h", "--  "})
    EXPECT_NE(out.find(std::string("\n  ") + option), std::string::npos) << option << " not in\n" << out;
  EXPECT_EQ(help.exit_code, 0);
}

TEST(FictcheckRun, LibraryThatCannotBeLoaded) {
  const std::string lib = path_arg("/nonexistent/libnothing.so");
  const Outcome o = run({lib});
  EXPECT_EQ(o.out, "");
  const std::string head = "fictcheck: cannot load " + lib + ": ";
  const std::string line = line_of(o.err);
  EXPECT_EQ(line.compare(0, head.size(), head), 0) << line;
  EXPECT_GT(line.size(), head.size()) << "no reason given";
  EXPECT_EQ(o.exit_code, 2);
}

}  // namespace
