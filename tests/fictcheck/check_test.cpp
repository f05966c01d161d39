// fictcheck's check in process, on this target: fictdev conforms, and a third
// party's device conforms with constants of its own, while each of its
// defective builds is flagged on the defective export and on no other. Then
// the table's and the JSON's escapes, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "interface/interface.h"
#include "platform.h"
#include "report.h"
#include "text.h"

namespace {

using Names = std::set<std::string>;

// FICTCHECK_DEVICE_PATTERN serves as the printf format itself, so it must hold exactly one
// conversion, for a string; the variant's name fills it. A path longer than 2047 characters would
// be cut.
std::string device(const char *defect) {
  char path[2048];
  std::snprintf(path, sizeof path, FICTCHECK_DEVICE_PATTERN, defect);
  return path;
}

struct Checked {
  // Tells a library that did not load from one without findings: in both cases failing() gives the
  // empty set, so the tests assert this first.
  bool loaded = false;
  check::Report report;
};

// The names in required must be names of the interface, because each is turned into an index
// without a check. The limit is passed on to the checker; the tests that expect a hang or a fault
// shorten it.
Checked run(const std::string &path, unsigned limit_ms = 5000, const Names &required = {}) {
  Checked c;
  const platform::Library library = platform::load_library(path.c_str());
  if (!library) return c;
  check::Options options;
  options.limit_ms = limit_ms;
  // Options and report share the index of the interface's entry table, which is why the tests can
  // also pick an export's report with iface::index_of.
  for (const std::string &name : required) options.required[iface::index_of(name.c_str())] = true;
  c.loaded = true;
  c.report = check::check_library(library, path, options);
  // The report is read after the library is gone, so it may hold no pointer to a text inside the
  // library.
  platform::unload_library(library);
  return c;
}

// Goes by the findings alone, not by presence: an absent export with a finding, such as a required
// one, is in this set and in absent() too. Being sets, both compare without regard to the order of
// the report.
Names failing(const check::Report &r) {
  Names names;
  for (const check::ExportReport &e : r.exports)
    if (!e.findings.empty()) names.insert(e.name);
  return names;
}

Names absent(const check::Report &r) {
  Names names;
  for (const check::ExportReport &e : r.exports)
    if (!e.present) names.insert(e.name);
  return names;
}

// Each finding starts with its own line break, so that the result can be appended straight to a
// label in a failure message and adds nothing when there are no findings.
std::string all_findings(const check::Report &r) {
  std::string s;
  for (const check::ExportReport &e : r.exports)
    for (const std::string &f : e.findings) s += std::string("\n  ") + e.name + ": " + f;
  return s;
}

TEST(CheckFictdev, ConformsWithItsSixNamesAbsent) {
  const Checked c = run(FICTDEV_PATH);
  ASSERT_TRUE(c.loaded) << platform::load_error();
  // An assertion rather than an expectation, since the loop below indexes the exports up to
  // kEntryCount.
  ASSERT_EQ(c.report.exports.size(), iface::kEntryCount);
  EXPECT_EQ(failing(c.report), Names{}) << all_findings(c.report);
  // Absent names do not keep a library from conforming as long as they are not required; run() is
  // given no required names here.
  EXPECT_EQ(absent(c.report), (Names{"crsa", "crsad", "crsb", "stdeas", "stdsas", "stdrsas"}));
  EXPECT_TRUE(c.report.conforms());
  // Measured on 32-bit x86, where the families' conventions differ.
  for (size_t i = 0; i < iface::kEntryCount; ++i) {
    const check::ExportReport &e = c.report.exports[i];
    // Pins the order of the report to that of the interface's table, on which every lookup by
    // index in these tests relies.
    EXPECT_STREQ(e.name, iface::kEntries[i].name);
#if defined(__i386__)
    const char *measured = iface::kEntries[i].convention == iface::Convention::Stdcall ? "stdcall" : "cdecl";
    // An absent export has no convention to measure, so it shows the dash that all exports show on
    // other targets.
    EXPECT_EQ(e.convention, e.present ? measured : "-") << e.name;
#else
    EXPECT_EQ(e.convention, "-") << e.name;
#endif
  }
}

TEST(CheckDevice, ItsOwnConstantsAreNoFinding) {
  // These builds differ in channel counts, buffers and name encoding but break no rule. With
  // no_outputs every write gives -777 through each family alike, which must pass as agreement.
  for (const char *variant : {"correct", "one_buffer", "no_outputs", "many_channels", "utf8_names"}) {
    const Checked c = run(device(variant));
    ASSERT_TRUE(c.loaded) << variant << ": " << platform::load_error();
    EXPECT_EQ(failing(c.report), Names{}) << variant << all_findings(c.report);
    EXPECT_EQ(absent(c.report), Names{}) << variant;
  }
}

// One row for each defective build: which exports must have findings, which must be absent, and
// how a finding must read.
struct Defect {
  const char *edge;
  // Fills the %s of the device path, so it must match the name the variant was built under.
  const char *defect;
  Names failing;
  // May overlap with failing: a name exported only in decorated form, or whose lookup faults, is
  // both absent and a finding.
  Names absent;
  // Stops before whatever varies between builds, such as a code address, and is null where no
  // finding is expected.
  const char *finding;  // the start of one of the failing export's findings
};

// The numbers follow from the device's gains and readings. Swapped: csa(0, 6) writes value 0 to
// channel 6, which does not exist, hence -777, while sa(6, 0) gives 6 * 3 = 18. Away: 0.5 becomes
// channel 1, read as 2.5 - 0.125 = 2.375. Mistyped: the low half of the double 3.0 is all zero
// bits, so the single read from it is 0, where 3 * 0.75 = 2.25 is due. Wrapped: 4294967297 modulo
// 2^32 is channel 1, which accepts the 6.
const Defect kDefects[] = {
    {"SwappedArguments", "swapped", {"csa"}, {}, "csa(0, 6) gave -777 where sa(6, 0) gives 18; "},
    {"HalfwayAwayFromZero", "away", {"stdeadouble"}, {}, "stdeadouble(0.5) gave 2.375 where ead(0) gives -0.125 (0.5 rounds to 0)"},
    {"TwoExponentDigits", "exponent", {"stdsadstr"}, {},
     "stdsadstr(\"1e+020\", \"0\") gave \"7.5e+19\" where sad(1e+20, 0) gives 7.5e+19, written \"7.5e+019\""},
    {"MissingNameIsAbsentOnly", "missing", {}, {"cnsb"}, nullptr},
    {"InvalidChannelNamed", "named", {"cneb"}, {},
     "cneb(3) gave \"Eingang B?\" for a channel the device lacks (eb(3) gives -777): its name is the empty text"},
    {"NullText", "null_text", {"stdtitre"}, {}, "stdtitre() gave a null pointer, not a text"},
    {"Fault", "fault", {"stdrsb"}, {}, "stdrsb(0) faulted: an access violation reading address 0x10 at "},
    {"NeverReturns", "hang", {"cead"}, {}, "cead(7) did not return within 1 s"},
    {"TextWithoutNul", "unterminated", {"cdetail"}, {}, "cdetail() gave a text without a NUL in its first 4096 bytes"},
    {"ValueTakenAsSingle", "mistyped", {"csad"}, {}, "csad(0, 3) gave 0 where sad(3, 0) gives 2.25; "},
    {"RealWriteSetsTheIntegerRegister", "registers", {"csad"}, {}, "after csad(0, 3), rsa(0) gave 3 where before it gave "},
    {"ArgumentTextWrittenTo", "argument", {"cnebstr"}, {},
     "cnebstr(\"&h3\") changed its argument text \"&h3\" to \"&H3\": an export only reads the texts it is given"},
    {"NameCopiedOnEveryCall", "moved", {"cnsb"}, {},
     "cnsb(0) gave \"Ausgang B0\" at another address when called again: a channel's name stays where it was given"},
    {"NamesInOneBuffer", "shared", {"neb"}, {},
     "neb(0) gave \"Eingang B0\", which later calls changed to \"\": a name's text is not changed by other calls"},
    {"RoundingModeLeftChanged", "rounding", {"stdsad"}, {}, "stdsad(3, 0) changed the floating-point control state ("},
    {"NegativeZeroWrittenAsZero", "negative_zero", {"csadstr"}, {}, "csadstr(\"0\", \"-0\") gave \"0\" where sad(-0, 0) gives -0"},
    {"NumberBeyond32BitsWrapped", "wrapped", {"csbstr"}, {}, "csbstr(\"4294967297\", \"6\") gave \"6\" where sb(6, -1) gives -777"},
    // In process the result is blamed where it showed; a worker finds the write.
    {"ReadingOverwrittenByAnEarlierWrite", "overrun", {"cea"}, {}, "cea(2) gave 6 where ea(2) gives 114; "},
    {"CodeInNoModule", "nowhere", {"stdnsb"}, {},
     "stdnsb(0) faulted: an access violation reading address 0x10 at 0x10, in no module"},
#if defined(__i386__)
    {"StdcallExportThatIsCdecl", "convention", {"stdnsa"}, {},
     "removes 0 of its 4 argument bytes from the stack: a stdcall export removes them all"},
    {"ValueLeftOnTheX87Stack", "x87", {"rsad"}, {},
     "leaves 2 values on the x87 stack, where a real result comes back in ST(0) alone"},
    {"X87PrecisionLeftChanged", "precision", {"cnsad"}, {},
     "cnsad(0) changed the floating-point control state (the x87 control word from 0x"},
    {"StackTakenAsAligned", "misaligned", {"cnsb"}, {}, "cnsb(0) faulted: an access violation at "},
#endif
#if defined(_WIN32)
    {"DecoratedName", "decorated", {"stdnea"}, {"stdnea"},
     "exported only as stdnea@4, decorated: a host that looks up stdnea finds nothing"},
#else
    {"LookUpThatFaults", "lookup_fault", {"crsb"}, {"crsb"},
     "looking up crsb faulted: an access violation reading address 0x10 at "},
#endif
};

// One process for all of them: under an emulator each process costs a second.
TEST(CheckDevice, EachDefectIsFlaggedOnItsExportAlone) {
  for (const Defect &d : kDefects) {
    // The limit of 1000 ms is also part of the expected text of the hanging export, "did not
    // return within 1 s"; change both together.
    const Checked c = run(device(d.defect), 1000);
    ASSERT_TRUE(c.loaded) << d.edge << ": " << platform::load_error();
    EXPECT_EQ(failing(c.report), d.failing) << d.edge << all_findings(c.report);
    EXPECT_EQ(absent(c.report), d.absent) << d.edge;
    // Conformance depends on findings only: the build without cnsb has an absent name and still
    // conforms.
    EXPECT_EQ(c.report.conforms(), d.failing.empty()) << d.edge;
    // Also keeps the search below from dereferencing begin() of an empty set.
    if (!d.finding || d.failing.empty()) continue;
    const std::string wanted = d.finding;
    bool found = false;
    // The text must open a finding of the failing export itself; further findings on that export
    // are allowed.
    for (const check::ExportReport &e : c.report.exports)
      for (const std::string &f : e.findings) found = found || (e.name == *d.failing.begin() && f.compare(0, wanted.size(), wanted) == 0);
    EXPECT_TRUE(found) << d.edge << ": no finding begins with " << wanted << all_findings(c.report);
  }
}

// A fault in an export is placed in its module and in the export itself:
// a bad access, and on 32-bit x86 an aligned access to a stack that is not.
TEST(CheckDevice, FaultPlacedInTheExport) {
  struct { const char *defect, *name; } faults[] = {
    {"fault", "stdrsb"},
#if defined(__i386__)
    {"misaligned", "cnsb"},
#endif
  };
  for (const auto &f : faults) {
    const Checked c = run(device(f.defect), 1000);
    ASSERT_TRUE(c.loaded) << f.defect << ": " << platform::load_error();
    const check::ExportReport &e = c.report.exports[iface::index_of(f.name)];
    // Exactly one finding, asserted because the next lines read findings[0].
    ASSERT_EQ(e.findings.size(), 1u) << f.defect << all_findings(c.report);
    // The module is recognised by its file name, which carries the name of the variant.
    EXPECT_NE(e.findings[0].find(std::string("fictcheck_device_") + f.defect), std::string::npos) << e.findings[0];
    // Looks for the export's name followed by a hexadecimal offset, as in " (stdrsb+0x", without
    // fixing the offset, which depends on the generated code.
    EXPECT_NE(e.findings[0].find(std::string(" (") + f.name + "+0x"), std::string::npos) << e.findings[0];
  }
}

// A required name that is absent is a finding; one that is present, or an
// absent one not required, is none.
TEST(CheckDevice, RequiredNameAbsentIsAFinding) {
  // Requires one name this build lacks and one it has, so that a single run shows both outcomes.
  const Checked c = run(device("missing"), 1000, {"cnsb", "csb"});
  ASSERT_TRUE(c.loaded) << platform::load_error();
  EXPECT_EQ(failing(c.report), Names{"cnsb"}) << all_findings(c.report);
  EXPECT_EQ(c.report.exports[iface::index_of("cnsb")].findings,
            std::vector<std::string>{"required, but the library does not export cnsb"});
  // The same build conforms in the table above, where nothing is required; the requirement alone
  // makes the difference.
  EXPECT_FALSE(c.report.conforms());
  // fictdev lacks six names, but neither of the two required here is among them.
  EXPECT_EQ(failing(run(FICTDEV_PATH, 1000, {"ea", "csb"}).report), Names{});
}

#if defined(_WIN32)
// The system adds ".dll" to a name without one: the export table is read
// from the file it loaded, not from the path as given.
TEST(CheckDevice, DecoratedNameFoundWhenThePathNamesNoFile) {
  std::string path = device("decorated");
  // Drops the four characters of ".dll" so that the loader has to add them again.
  path.erase(path.size() - 4);
  const Checked c = run(path, 1000);
  ASSERT_TRUE(c.loaded) << platform::load_error();
  EXPECT_EQ(failing(c.report), Names{"stdnea"}) << all_findings(c.report);
}
#endif

// --- Escapes --------------------------------------------------------------------

struct Escape {
  const char *edge;
  // The table's and both JSON escapers share this signature, which lets one loop test them all.
  std::string (*escape)(const std::string &);
  // Built from a literal, so it ends at the first NUL; no row can test a NUL byte this way.
  std::string in;
  std::string out;
};

// "entr\xE9" and "e" are separate literals because a hex escape would swallow the following e as
// another digit. A path is read as UTF-8 only if it is well formed; overlong, cut and surrogate
// sequences fall back to Windows-1252, where byte 0x80 is U+20AC. Beyond U+FFFF JSON needs a
// surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give d83d and lower
// ten 0x200 give de00.
const Escape kEscapes[] = {
    {"TablePrintableAsItIs", check::escaped, "a \"b\" ~", "a \"b\" ~"},
    {"TableBackslashDoubled", check::escaped, "a\\b", "a\\\\b"},
    {"TableControlsAndHighBytesInHex", check::escaped, "\x01\t\x7F\xE9\x80\xFF", "\\x01\\x09\\x7F\\xE9\\x80\\xFF"},
    {"JsonQuoteBackslashAndControls", check::json_string_1252, "\"\\\n\r\t\x01\x1F\x7F",
     "\"\\\"\\\\\\n\\r\\t\\u0001\\u001f\\u007f\""},
    {"JsonWindows1252Letters", check::json_string_1252, "entr\xE9" "e \x80 \x9F \xFF", "\"entr\\u00e9e \\u20ac \\u0178 \\u00ff\""},
    {"JsonWindows1252UndefinedBytes", check::json_string_1252, "\x81\x8D\x8F\x90\x9D", "\"\\u0081\\u008d\\u008f\\u0090\\u009d\""},
    {"JsonPathInUtf8", check::json_string_path, "/tmp/d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC/\xF0\x9F\x98\x80.so",
     "\"/tmp/d\\u00e9j\\u00e0/\\u20ac/\\ud83d\\ude00.so\""},
    {"JsonPathNotUtf8IsWindows1252", check::json_string_path, "C:\\d\xE9j\xE0\\x.dll", "\"C:\\\\d\\u00e9j\\u00e0\\\\x.dll\""},
    {"JsonPathOverlongUtf8IsWindows1252", check::json_string_path, "\xC0\xAF", "\"\\u00c0\\u00af\""},
    {"JsonPathCutUtf8IsWindows1252", check::json_string_path, "a\xC3", "\"a\\u00c3\""},
    {"JsonPathSurrogateIsWindows1252", check::json_string_path, "\xED\xA0\x80", "\"\\u00ed\\u00a0\\u20ac\""},
};

TEST(CheckEscapes, EveryByteAsTheOutputShowsIt) {
  for (const Escape &e : kEscapes) EXPECT_EQ(e.escape(e.in), e.out) << e.edge;
}

TEST(CheckReport, TableAndJsonOfTwoExports) {
  check::Report r;
  r.library = "/lib/d\xC3\xA9v.so";
  r.exports.push_back(check::ExportReport{"ea", true, "-", {}});
  // Two findings, to show the second on a line of its own under the first. The byte 0xE9 is
  // Windows-1252 here, unlike the path, and the table shows it in hex.
  r.exports.push_back(check::ExportReport{"stdneadouble", true, "stdcall", {"nea(1) gave \"\xE9\"", "second"}});
  // Absent without a finding: the table's verdict is "absent", while the JSON says that it
  // conforms.
  r.exports.push_back(check::ExportReport{"crsa", false, "-", {}});
  EXPECT_EQ(check::table(r),
            "library: /lib/d\xC3\xA9v.so\n"
            "name          present  convention  verdict   finding\n"
            "ea            yes      -           conforms\n"
            "stdneadouble  yes      stdcall     fails     nea(1) gave \"\\xE9\"\n"
            "                                             second\n"
            "crsa          no       -           absent\n"
            "3 names: 2 present, 1 absent, 1 not conforming\n");
  // The JSON carries no convention, and findings are always an array, empty where there are none.
  EXPECT_EQ(check::json(r),
            "{\n"
            "  \"library\": \"/lib/d\\u00e9v.so\",\n"
            "  \"exports\": [\n"
            "    {\"name\": \"ea\", \"present\": true, \"conforms\": true, \"findings\": []},\n"
            "    {\"name\": \"stdneadouble\", \"present\": true, \"conforms\": false, \"findings\": "
            "[\"nea(1) gave \\\"\\u00e9\\\"\", \"second\"]},\n"
            "    {\"name\": \"crsa\", \"present\": false, \"conforms\": true, \"findings\": []}\n"
            "  ]\n"
            "}\n");
}

}  // namespace
