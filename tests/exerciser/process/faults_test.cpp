// fictcall's faults inside the library, or in reading what it returned, and a library that ends or changes its process: FaultRow and MisbehaveRow.
#include <dlfcn.h>
#include <signal.h>
#include <sys/auxv.h>

#include <algorithm>
#include <cstdint>

#include "fictcall_process.h"

namespace fictcall_process {
namespace {

using exporttable::Machine;

// The processor the program under test is built for.
Machine program_machine() {
  static const Machine machine = fictcall().machine();
  return machine;
}

bool x86() { return program_machine() == Machine::kX86 || program_machine() == Machine::kX86_64; }
bool wide_addresses() { return program_machine() == Machine::kX86_64 || program_machine() == Machine::kArm64; }

// "Écriture" for a write where the system tells writes from reads. An arm64
// kernel puts the exception syndrome in the signal frame; qemu-user does not,
// so that under an emulator the program can only say "Lecture".
std::string write_verb() {
  return program_machine() == Machine::kArm64 && fictcall().emulated() ? "Lecture" : "\xC9" "criture";
}

// One run against the faulting library (tests/fixture/faults.cpp). The
// faulting instruction is the library's, or the program's own.
struct FaultRow {
  std::string name;
  std::vector<std::string> args;  // after the library
  const char *kind;
  bool in_program;
  std::string message;
  const char *unsupported = nullptr;  // why the row cannot hold for the program under test
  std::string before = "";            // what the run prints before the report
};

void PrintTo(const FaultRow &row, std::ostream *os) { *os << row.name; }

FaultRow unless(bool holds, const char *why, FaultRow row) {
  if (!holds) row.unsupported = why;
  return row;
}

std::string access(const std::string &verb, const std::string &address) {
  return "Violation d'acc\xE8s \xE0 l'adresse {instruction}. " + verb + " de l'adresse " + address + ".";
}

class Faults : public testing::TestWithParam<FaultRow> {};

TEST_P(Faults, ReportAndExitCode) {
  const FaultRow &row = GetParam();
  if (row.unsupported) GTEST_SKIP() << row.unsupported;
  std::vector<std::string> args{library(Lib::Faults)};
  args.insert(args.end(), row.args.begin(), row.args.end());
  const Outcome got = run(Launch{args});
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  const std::string module = row.in_program ? base_name(fictcall().path()) : base_name(library_file(Lib::Faults));
  EXPECT_EQ(got.out.substr(0, row.before.size()), row.before) << escaped(got.out);
  EXPECT_TRUE(same_fault_report(got.out.substr(std::min(row.before.size(), got.out.size())), row.kind, module,
                                row.message));
  EXPECT_EQ(got.exit_code, 1);
}

const char kNoDivisionTrap[] = "an integer division by zero does not trap on arm64: it gives 0";
const char kNoFloatTrap[] =
    "the fixture unmasks floating-point exceptions in SSE's control register; arm64 cores seldom trap them";

std::vector<FaultRow> faults() {
  const std::string write = write_verb();
  return {
      // bad addresses, read and written
      {"ReadOfAddress16", {"sa", "0", "16"}, kAccess, false, access("Lecture", "00000010")},
      {"WriteOfAddress16", {"sb", "0", "16"}, kAccess, false, access(write, "00000010")},
      // (AddressSanitizer's shadow memory lies below this one)
      unless(wide_addresses(), "addresses have 32 bits",
             {"ReadAbove32Bits", {"sa", "28672", "16"}, kAccess, false, access("Lecture", "0000700000000010")}),
      unless(wide_addresses(), "addresses have 32 bits",
             {"WriteAbove32Bits", {"sb", "28672", "16"}, kAccess, false, access(write, "0000700000000010")}),
      // the processor does not say which address a non-canonical one was
      unless(program_machine() == Machine::kX86_64, "an x86-64 rule",
             {"NonCanonicalAddress", {"sa", "-2147483648", "0"}, kAccess, false,
              access("Lecture", "FFFFFFFFFFFFFFFF")}),
      // code at an address in no module: given as itself, under the program's name
      {"CallToAddressZero", {"cea", "0"}, kAccess, true,
       "Violation d'acc\xE8s \xE0 l'adresse 00000000. Lecture de l'adresse 00000000."},
      {"StackRunOut", {"eb"}, kAccess, false, access(write, "{address}")},
      // a text that points nowhere faults in the program, which reads it
      {"BadTextPointer", {"nea", "16"}, kAccess, true, access("Lecture", "00000010")},
      // the other traps
      unless(program_machine() != Machine::kArm64, kNoDivisionTrap,
             {"IntegerDivisionByZero", {"ea", "0"}, "EDivByZero", false, "Division par z\xE9ro."}),
      unless(x86(), kNoFloatTrap,
             {"FloatDivisionByZero", {"ead", "0"}, "EZeroDivide", false, "Division flottante par z\xE9ro."}),
      unless(x86(), kNoFloatTrap, {"FloatOverflow", {"ead", "1"}, "EOverflow", false, kOverflowMessage}),
      unless(x86(), kNoFloatTrap, {"FloatUnderflow", {"ead", "2"}, "EUnderflow", false, "Soupassement flottant."}),
      unless(x86(), kNoFloatTrap, {"FloatInvalidOperation", {"ead", "3"}, kInvalidOp, false, kInvalidOpMessage}),
      {"IllegalInstruction", {"rsb"}, "EIllegalInstruction", false, "Instruction ill\xE9gale."},
      unless(x86(), "hlt is an x86 instruction",
             {"PrivilegedInstruction", {"rsa"}, "EPrivilege", false, "Instruction privil\xE9gi\xE9" "e."}),
      unless(program_machine() == Machine::kX86, "into exists in 32-bit x86 code only",
             {"IntegerOverflowTrap", {"stdeb"}, "EIntOverflow", false, "D\xE9" "bordement d'entier."}),
      // what dlopen meets in a library file cut short after the check
      unless(!windows(), "a POSIX rule", {"PagePastTheEndOfItsFile", {"stdea"}, kAccess, false, access("Lecture", "{address}")}),
      // the result line printed stays; the library faults in its own clean-up
      unless(!windows(), "Wine's loader catches a fault in a library's detach code and goes on",
             {"FaultWhileUnloading", {"titre"}, kAccess, false, access(write, "00000020"), nullptr, "titre\r\n"}),
  };
}

INSTANTIATE_TEST_SUITE_P(Library, Faults, testing::ValuesIn(faults()), row_name<FaultRow>);

// The report's place is the faulting instruction's offset in the library's
// file image: a few bytes into the export that faulted.
TEST(FaultPlace, OffsetOfTheInstructionInTheLibrary) {
  if (windows() || fictcall().emulated()) GTEST_SKIP() << "this process loads the library to find the export";
  void *faults = dlopen(library_file(Lib::Faults).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(faults, nullptr) << dlerror();
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(faults, "sa"), &info), 0);
  const uintptr_t start = reinterpret_cast<uintptr_t>(info.dli_saddr) - reinterpret_cast<uintptr_t>(info.dli_fbase);
  const std::string place = place_of(run(Launch{{library(Lib::Faults), "sa", "0", "16"}}).out);
  ASSERT_EQ(place.size(), 8u);
  const uintptr_t offset = std::stoul(place, nullptr, 16);
  EXPECT_GE(offset, start);
  EXPECT_LT(offset, start + 32);
  dlclose(faults);
}

// A library file cut short between the program's check of it and the
// loader's mapping: the loader meets a page past the file's end.
TEST(FaultWhileLoading, FileCutShortUnderTheLoader) {
  if (windows() || fictcall().emulated()) GTEST_SKIP() << "preloads a library of this machine's into the program";
  const TempDir dir("fictcall_cut");
  const std::string copy = dir.path + "/libcut.so";
  ASSERT_TRUE(copy_file(library_file(Lib::Fixture), copy));
  Dl_info loader{};  // the dynamic loader, which starts at AT_BASE
  ASSERT_NE(dladdr(reinterpret_cast<void *>(getauxval(AT_BASE)), &loader), 0);
  const Outcome got = run(Launch{{copy, "ea", "1"},
                                 {"LD_PRELOAD=" TRUNCATING_DLOPEN_PATH, "ASAN_OPTIONS=verify_asan_link_order=0"}});
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  EXPECT_TRUE(same_fault_report(got.out, kAccess, base_name(loader.dli_fname), access("{verb}", "{address}")));
  EXPECT_EQ(got.exit_code, 1);
}

// A signal sent to the process, whoever sent it, is no fault of its code: it
// ends the process as it would without the handler.
TEST(FaultSignals, SentSignalIsNoFault) {
  if (windows()) GTEST_SKIP() << "a POSIX rule";
  const Outcome got = run(Launch{{library(Lib::Faults), "crsa"}});
  EXPECT_EQ(got.signal, SIGSEGV);
  EXPECT_TRUE(same_output(got.out, ""));
}

// On a terminal the report is written as it is built, with the same bytes.
TEST(FaultOutput, ReportOnTerminal) {
  if (windows()) GTEST_SKIP() << "Wine puts a console of its own between the program and a terminal";
  const Outcome got = run(Launch{{library(Lib::Faults), "nea", "16"}, {}, Sink::Terminal});
  EXPECT_TRUE(same_fault_report(got.out, kAccess, base_name(fictcall().path()), access("Lecture", "00000010")));
  EXPECT_EQ(got.exit_code, 1);
}

// A library that misbehaves: it ends its caller, aborts, throws, or changes
// the process under the program when it loads.

// One run against tests/fixture/misbehave.cpp: the arguments after the
// library (a word past the fourth selects what its start-up code does), and
// either the exact output of a normal run (exit code 0) or the kind and
// message of the one report (exit code 1), after what the run printed before.
struct MisbehaveRow {
  std::string name;
  std::vector<std::string> args;
  std::string out;                 // a normal run's output, or the report's message
  const char *kind = nullptr;      // the report's, for a failed run
  bool in_program = false;         // the report's module is the program, not the library
  const char *unsupported = nullptr;
  std::string before = "";
};

void PrintTo(const MisbehaveRow &row, std::ostream *os) { *os << row.name; }

MisbehaveRow behaves(std::string name, std::vector<std::string> args, std::string out) {
  return MisbehaveRow{std::move(name), std::move(args), std::move(out)};
}

MisbehaveRow ends(std::string name, std::vector<std::string> args, const char *kind, std::string message) {
  return MisbehaveRow{std::move(name), std::move(args), std::move(message), kind};
}

MisbehaveRow only_if(bool holds, const char *why, MisbehaveRow row) {
  if (!holds) row.unsupported = why;
  return row;
}

class Misbehaviour : public testing::TestWithParam<MisbehaveRow> {};

TEST_P(Misbehaviour, OutputAndExitCode) {
  const MisbehaveRow &row = GetParam();
  if (row.unsupported) GTEST_SKIP() << row.unsupported;
  std::vector<std::string> args{library(Lib::Misbehave)};
  args.insert(args.end(), row.args.begin(), row.args.end());
  const Outcome got = run(Launch{args});
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  if (!row.kind) {
    EXPECT_TRUE(same_output(got.out, row.out));
    EXPECT_EQ(got.exit_code, 0);
    return;
  }
  const std::string module = row.in_program ? base_name(fictcall().path()) : base_name(library_file(Lib::Misbehave));
  EXPECT_EQ(got.out.substr(0, row.before.size()), row.before) << escaped(got.out);
  EXPECT_TRUE(same_fault_report(got.out.substr(std::min(row.before.size(), got.out.size())), row.kind, module,
                                row.out));
  EXPECT_EQ(got.exit_code, 1);
}

const char kProcessExit[] = "EProcessExit";
const char kProcessExitMessage[] = "Fin du processus demand\xE9" "e par la biblioth\xE8que.";

std::vector<MisbehaveRow> misbehaviours() {
  const bool posix = !windows();
  const char *const kPosixOnly = "a POSIX rule";
  const char *const kWindowsOnly = "a Windows rule";
  // Where the library's exception unwinds through the program's frames with
  // the library's own copy of the unwinder, the program cannot catch it: the
  // library's runtime finds no handler and calls abort(). Under SEH each
  // frame's handler uses its own.
  MisbehaveRow cpp_exception = ends("CppException", {"sb"}, "ECppException", "Exception C++ non intercept\xE9" "e.");
  if (!windows() || program_machine() != Machine::kX86_64) {
    cpp_exception.kind = "EAbnormalTermination";
    cpp_exception.out = "Arr\xEAt anormal du programme.";
  }
  return {
      // exports that end the process, their thread, or abort
      ends("ExitZero", {"ea", "0"}, kProcessExit, kProcessExitMessage),
      ends("ExitWithItsOwnCode", {"ea", "3"}, kProcessExit, kProcessExitMessage),
      only_if(posix, kPosixOnly, ends("QuickExit", {"cea", "0"}, kProcessExit, kProcessExitMessage)),
      ends("ThreadEnd", {"eb"}, "EThreadExit", "Fin du thread demand\xE9" "e par la biblioth\xE8que."),
      ends("Abort", {"sa"}, "EAbnormalTermination", "Arr\xEAt anormal du programme."),
      cpp_exception,
      only_if(windows(), kWindowsOnly,
              ends("MsvcException", {"stdea"}, "EExternalException", "Exception externe E06D7363.")),
      // the failure path runs none of the library's clean-up code; a normal
      // run unloads the library, which then runs it: before the result
      // buffered for a pipe is written on Windows, at exit elsewhere, where
      // this library stays loaded until then
      ends("ExitRunsNoCleanUp", {"ea", "0", "0", "cleanup-prints"}, kProcessExit, kProcessExitMessage),
      MisbehaveRow{"FailureRunsNoCleanUp", {"crsa", "0", "0", "cleanup-prints"}, kAccessMessage, kAccess, true},
      behaves("NormalRunUnloads", {"titre", "0", "0", "cleanup-prints"},
              windows() ? "clean-up\ntitre\r\n" : "titre\r\nclean-up\n"),
      // a subnormal result prints the same under flush-to-zero and
      // denormals-are-zero, set at load
      behaves("Subnormal", {"sad", "0", "1e-310"}, "9.99999999999996945E-311\r\n"),
      behaves("SubnormalUnderFlushToZero", {"sad", "0", "1e-310", "flush-to-zero"}, "9.99999999999996945E-311\r\n"),
      behaves("NegativeSubnormalUnderFlushToZero", {"sad", "0", "-1e-310", "flush-to-zero"},
              "-9.99999999999996945E-311\r\n"),
      behaves("SmallestSubnormalUnderFlushToZero", {"sad", "0", "4.9e-324", "flush-to-zero"},
              "4.94065645841246544E-324\r\n"),
      // the separator of the locale the run started under
      only_if(posix, "a library cannot change Windows' system default locale",
              behaves("SeparatorReadBeforeLoading", {"sad", "0", "25e-1", "set-locale"}, "2.5\r\n")),
      // the standard output the run started with
      behaves("ResultToTheFirstOutput", {"titre", "0", "0", "stdout-to-null"}, "titre\r\n"),
      ends("ReportToTheFirstOutput", {"rsa", "16", "0", "stdout-to-null"}, kAccess, access("Lecture", "00000010")),
      // the fault handling put back after loading
      ends("FaultUnderCrashLogger", {"rsa", "16", "0", "crash-logger"}, kAccess, access("Lecture", "00000010")),
      only_if(posix, kPosixOnly,
              ends("FaultWithFaultSignalsBlocked", {"rsa", "16", "0", "block-faults"}, kAccess,
                   access("Lecture", "00000010"))),
  };
}

INSTANTIATE_TEST_SUITE_P(Library, Misbehaviour, testing::ValuesIn(misbehaviours()), row_name<MisbehaveRow>);

}  // namespace
}  // namespace fictcall_process
