// fictcheck against libraries that end, hang, crash or print in its worker: one report, the right export blamed, the right exit code.
//
// The devices are this build's unless FICTCHECK_DEVICES names another
// build's, a pattern with %s for the defect.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "process_harness.h"

namespace {

using harness::setting;

const harness::Program &program() {
  static const harness::Program p = harness::Program::of_build(setting("FICTCHECK_PROGRAM", FICTCHECK_PATH));
  return p;
}

std::string device(const std::string &defect) {
  const std::string pattern = setting("FICTCHECK_DEVICES", FICTCHECK_DEVICE_PATTERN);
  const size_t at = pattern.find("%s");
  return program().path_arg(pattern.substr(0, at) + defect + pattern.substr(at + 2));
}

harness::Outcome run(const std::vector<std::string> &args) {
  harness::Launch launch{args};
  launch.capture_err = true;
  return harness::run(program(), launch);
}

size_t count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The table's row of name, up to its line end.
std::string row_of(const std::string &out, const std::string &name) {
  const std::string head = "\n" + std::string(name) + std::string(14 - name.size(), ' ');
  const size_t at = out.find(head);
  if (at == std::string::npos) return "";
  const size_t end = out.find('\n', at + 1);
  std::string row = out.substr(at + 1, end - at - 1);
  if (!row.empty() && row.back() == '\r') row.pop_back();
  return row;
}

struct Misbehaviour {
  const char *defect;
  bool posix_only;
  const char *name;     // the export blamed
  const char *posix;    // its finding on Linux
  const char *windows;  // and on Windows
};

// With --timeout 1. Under qemu every access violation is a read.
const Misbehaviour kMisbehaviours[] = {
    {"exit", false, "stdeb", "stdeb(0) ended the process (exit code 0)", "stdeb(0) ended the process (exit code 0)"},
    {"abort", false, "stdneb", "stdneb(0) ended the process by signal 6", "stdneb(0) ended the process (exit code 3)"},
    {"throw", false, "stdnsb", "stdnsb(0) ended the process by signal 6", "stdnsb(0) ended the process (exit code 3)"},
    {"thread_exit", false, "stdsb", "stdsb(6, 0) ended the process by signal 6", "stdsb(6, 0) did not return within 1 s"},
    {"stack", false, "crsb", "crsb(0) faulted: an access violation ", "crsb(0) faulted: an access violation "},
    {"crash_logger", false, "stdrsb", "stdrsb(0) faulted: an access violation reading address 0x10 at",
     "stdrsb(0) faulted: an access violation reading address 0x10 at"},
    // sb started the thread that faults.
    {"thread_fault", false, "sb", "sb(20000, 0) left the library broken for later calls: eb(0) ",
     "sb(20000, 0) left the library broken for later calls: eb(0) "},
    {"lock", false, "csb", "csb(0, 6) left the library unable to return from later calls (rsa(0) returns when called first)",
     "csb(0, 6) left the library unable to return from later calls (rsa(0) returns when called first)"},
    {"alarm_handler", true, "cead", "cead(7) did not return within 1 s", ""},
    {"alarm_blocked", true, "cead", "cead(7) did not return within 1 s", ""},
    {"timer_cancelled", true, "cead", "cead(7) did not return within 1 s", ""},
    {"segv_blocked", true, "stdrsb", "stdrsb(0) faulted: an access violation reading address 0x10 at", ""},
};

void PrintTo(const Misbehaviour &m, std::ostream *os) { *os << m.defect; }

class Misbehaving : public testing::TestWithParam<Misbehaviour> {};

TEST_P(Misbehaving, OneReportWithTheExportFailing) {
  const Misbehaviour &m = GetParam();
  if (m.posix_only && program().windows()) GTEST_SKIP() << "a POSIX misbehaviour";
  const harness::Outcome o = run({"--timeout", "1", device(m.defect)});
  EXPECT_EQ(o.exit_code, 1) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(count(o.out, "library: "), 1u) << o.out;
  // The export blamed alone: the others are checked on in a new worker.
  EXPECT_EQ(count(o.out, "\n86 names: 86 present, 0 absent, 1 not conforming"), 1u) << o.out;
  const std::string row = row_of(o.out, m.name);
  EXPECT_NE(row.find("fails     " + std::string(program().windows() ? m.windows : m.posix)), std::string::npos)
      << row << "\n" << o.out;
  EXPECT_EQ(o.out.find("wine: "), std::string::npos) << o.out;
}

INSTANTIATE_TEST_SUITE_P(Library, Misbehaving, testing::ValuesIn(kMisbehaviours),
                         [](const testing::TestParamInfo<Misbehaviour> &info) { return std::string(info.param.defect); });

// What the library prints at load, or a child it forks, is no part of the report.
TEST(Worker, BannerAndForkLeaveOneJsonDocument) {
  for (const char *defect : {"banner", "fork", "correct"}) {
    if (std::string(defect) == "fork" && program().windows()) continue;
    const harness::Outcome o = run({"--json", device(defect)});
    EXPECT_EQ(o.exit_code, 0) << defect << o.err;
    EXPECT_EQ(o.err, "") << defect;
    EXPECT_EQ(o.out.compare(0, 16, "{\n  \"library\": \""), 0) << defect << o.out;
    EXPECT_EQ(count(o.out, "\"library\""), 1u) << defect << o.out;
    EXPECT_EQ(count(o.out, "\"conforms\": false"), 0u) << defect << o.out;
    EXPECT_EQ(o.out.substr(o.out.size() - 6), "  ]\n}\n") << defect << o.out;
  }
}

TEST(Worker, StartUpCodeThatFailsIsNoReport) {
  struct Row {
    const char *defect, *posix, *windows;
  };
  for (const Row &r : {Row{"startup_exit", "its start-up code ended the process (exit code 0)",
                           "its start-up code ended the process (exit code 0)"},
                       Row{"startup_fault", "its start-up code ended the process by signal 11",
                           "No access to memory location (error 998)"},
                       Row{"startup_hang", "its start-up code did not return", "its start-up code did not return"}}) {
    const std::string lib = device(r.defect);
    const harness::Outcome o = run({"--timeout", "1", lib});
    EXPECT_EQ(o.out, "") << r.defect;
    std::string err = o.err;
    while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
    EXPECT_EQ(err, "fictcheck: cannot load " + lib + ": " + (program().windows() ? r.windows : r.posix)) << r.defect;
    EXPECT_EQ(o.exit_code, 2) << r.defect;
  }
}

}  // namespace
