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

// A finding of the supervisor's, as the table's row and the JSON's entry
// give it, byte for byte, with --timeout 1.
struct Blamed {
  const char *defect;
  bool posix_only;
  const char *name;
  const char *convention;  // as measured on 32-bit x86
  const char *posix;
  const char *windows;
  const char *windows_x86_32 = nullptr;  // where it differs
};

// The convention is "?" where no call of the export returned.
const Blamed kBlamed[] = {
    {"exit", false, "stdeb", "?", "stdeb(0) ended the process (exit code 0)", "stdeb(0) ended the process (exit code 0)"},
    {"abort", false, "stdneb", "?", "stdneb(0) ended the process by abort()", "stdneb(0) ended the process by abort()"},
    // Where the library's runtime finds no handler, it calls abort().
    {"throw", false, "stdnsb", "?", "stdnsb(0) ended the process by abort()", "stdnsb(0) let a C++ exception escape",
     "stdnsb(0) ended the process by abort()"},
    {"thread_exit", false, "stdsb", "?", "stdsb(6, 0) ended its thread", "stdsb(6, 0) ended its thread"},
    {"fork", true, "ceb", "-", "ceb(0) forked a process that outlived the call", ""},
    // csb(-2, 6) is the last write of channel -2 before cea(2) is called.
    {"overrun", false, "csb", "cdecl", "csb(-2, 6) changed what later calls give: cea(2) gave 6, and 114 when called first",
     "csb(-2, 6) changed what later calls give: cea(2) gave 6, and 114 when called first"},
};

void PrintTo(const Blamed &b, std::ostream *os) { *os << b.defect; }

class Blaming : public testing::TestWithParam<Blamed> {};

TEST_P(Blaming, TheFindingInTheTableAndInJson) {
  const Blamed &b = GetParam();
  if (b.posix_only && program().windows()) GTEST_SKIP() << "a POSIX misbehaviour";
  const bool x86_32 = setting("FICTCHECK_CONVENTIONS", "") == "measured";
  const std::string finding =
      !program().windows() ? b.posix : x86_32 && b.windows_x86_32 ? b.windows_x86_32 : b.windows;
  const std::string convention = x86_32 ? b.convention : "-";
  const harness::Outcome table = run({"--timeout", "1", device(b.defect)});
  EXPECT_EQ(table.exit_code, 1) << table.err;
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(count(table.out, "library: "), 1u) << table.out;
  EXPECT_EQ(count(table.out, "\n86 names: 86 present, 0 absent, 1 not conforming\n"), 1u) << table.out;
  std::string name = b.name;
  name.resize(14, ' ');
  std::string column = convention;
  column.resize(12, ' ');
  EXPECT_EQ(row_of(table.out, b.name), name + "yes      " + column + "fails     " + finding) << table.out;
  const harness::Outcome json = run({"--timeout", "1", "--json", device(b.defect)});
  EXPECT_EQ(json.exit_code, 1) << json.err;
  EXPECT_EQ(count(json.out, "\"conforms\": false"), 1u) << json.out;
  EXPECT_NE(json.out.find(std::string("\n    {\"name\": \"") + b.name +
                          "\", \"present\": true, \"conforms\": false, \"findings\": [\"" + finding + "\"]}"),
            std::string::npos)
      << json.out;
}

INSTANTIATE_TEST_SUITE_P(Supervisor, Blaming, testing::ValuesIn(kBlamed),
                         [](const testing::TestParamInfo<Blamed> &info) { return std::string(info.param.defect); });

// A banner printed at load is a finding of the library's own, on no export,
// and not in the report.
TEST(Worker, BannerAtLoadIsTheLibrarysFinding) {
  const std::string lib = device("banner");
  const harness::Outcome table = run({lib});
  EXPECT_EQ(table.exit_code, 1) << table.err;
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(table.out.compare(0, table.out.find("\nname "),
                              "library: " + lib +
                                  "\nfinding: the library's load wrote to standard output, where only fictcheck's "
                                  "report goes"),
            0)
      << table.out;
  EXPECT_EQ(count(table.out, "\n86 names: 86 present, 0 absent, 0 not conforming\n"), 1u) << table.out;
  EXPECT_EQ(table.out.find("Dritthersteller-Treiber"), std::string::npos) << table.out;
  const harness::Outcome json = run({"--json", lib});
  EXPECT_EQ(json.exit_code, 1) << json.err;
  EXPECT_NE(json.out.find("\",\n  \"findings\": [\"the library's load wrote to standard output, where only "
                          "fictcheck's report goes\"],\n  \"exports\": [\n"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(count(json.out, "\"library\""), 1u) << json.out;
  EXPECT_EQ(count(json.out, "\"conforms\": false"), 0u) << json.out;
  // A library that prints nothing has no such member.
  const harness::Outcome correct = run({"--json", device("correct")});
  EXPECT_EQ(correct.exit_code, 0) << correct.err;
  EXPECT_EQ(count(correct.out, "\"findings\": [\""), 0u) << correct.out;
  EXPECT_EQ(correct.out.find("\n  \"findings\""), std::string::npos) << correct.out;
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
