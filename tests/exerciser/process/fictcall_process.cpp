// fictcall's process tests' shared side: the program and libraries under test, and the one test of the Runs rows.
#include "fictcall_process.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fictcall_process {

using harness::setting;

// Runs fictcall as a child process and checks what comes out of it. A test file fills a Row
// through ok, fail or posix_only; the Runs test turns the row's Lib into a path through library,
// starts the program with that path before the row's arguments, and compares output and exit code.
// The programs and the directory of broken libraries are function-local statics, made at first use
// and kept until exit, so the settings must be in the environment before the first call.
const harness::Program &fictcall() {
  static const harness::Program program = harness::Program::of_build(setting("FICTCALL_PROGRAM", FICTCALL_PATH));
  return program;
}

// Takes no account of FICTCALL_PROGRAM, so it stays the reference when fictcall() is another
// build.
const harness::Program &native_fictcall() {
  static const harness::Program program = harness::Program::native(FICTCALL_PATH);
  return program;
}

bool cross() {
  static const bool is = fictcall().path() != FICTCALL_PATH;
  return is;
}

bool windows() { return fictcall().windows(); }

Outcome run(const Launch &launch) { return harness::run(fictcall(), launch); }

std::string path_arg(const std::string &path) { return fictcall().path_arg(path); }

std::vector<std::string> utf8_file_names() { return harness::utf8_file_names(fictcall()); }

namespace {

// Files that are not libraries, made once in a directory of their own and
// removed at exit.
class NotLibraries {
 public:
  // The constructor runs inside this static's initialization, so it may ask only for a Lib that
  // does not lead back here: Lib::Fixture does not, while Lib::Text would re-enter the
  // initialization, which is undefined.
  static const NotLibraries &get() {
    static const NotLibraries files;
    return files;
  }
  std::string dir;

 private:
  NotLibraries() {
    const char *tmp = getenv("TMPDIR");
    // An unset or empty TMPDIR gives /tmp. mkdtemp replaces the six X's in place, so dir can be
    // copied only after the call.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fictcall_bad_XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    dir = pattern;
    write_file("text.so", "not a shared library\n");
    write_file("empty.so", "");
    // A real library's first bytes: a valid header, its segments cut off.
    write_file("truncated.so", harness::read_file(library(Lib::Fixture)).substr(0, 4096));
    mkdir((dir + "/directory.so").c_str(), 0755);
  }
  // rmdir removes only an empty directory, so the contents go first. A file added in the
  // constructor must be added to this list too.
  ~NotLibraries() {
    for (const char *name : {"text.so", "empty.so", "truncated.so"}) unlink((dir + "/" + name).c_str());
    rmdir((dir + "/directory.so").c_str());
    rmdir(dir.c_str());
  }
  void write_file(const char *name, const std::string &bytes) const {
    if (!harness::write_file(dir + "/" + name, bytes)) ADD_FAILURE() << "cannot write " << name;
  }
};

}  // namespace

std::string library_file(Lib lib) {
  // No default here, so a compiler can warn when a new Lib has no case.
  switch (lib) {
    case Lib::Fixture: return setting("FICTCALL_FIXTURE", FICTCALL_FIXTURE_PATH);
    case Lib::Fictdev: return setting("FICTCALL_FICTDEV", FICTDEV_PATH);
    case Lib::Noisy: return setting("FICTCALL_NOISY", FICTCALL_NOISY_PATH);
    case Lib::RoundUp: return setting("FICTCALL_ROUNDUP", FICTCALL_ROUNDUP_PATH);
    case Lib::Faults: return setting("FICTCALL_FAULTS", FICTCALL_FAULTS_PATH);
    case Lib::Misbehave: return setting("FICTCALL_MISBEHAVE", FICTCALL_MISBEHAVE_PATH);
    case Lib::Missing: return "/nonexistent/libnothing.so";
#ifdef FICTCALL_PARTIAL_PATH
    // The native partial library serves only the native program.
    case Lib::Partial:
      return setting("FICTCALL_PARTIAL", std::getenv("FICTCALL_PROGRAM") ? "" : FICTCALL_PARTIAL_PATH);
#else
    case Lib::Partial: return setting("FICTCALL_PARTIAL", "");
#endif
    case Lib::Text: return NotLibraries::get().dir + "/text.so";
    case Lib::Empty: return NotLibraries::get().dir + "/empty.so";
    case Lib::Truncated: return NotLibraries::get().dir + "/truncated.so";
    case Lib::Directory: return NotLibraries::get().dir + "/directory.so";
    case Lib::None: break;
  }
  return "";
}

std::string library(Lib lib) { return lib == Lib::None ? "" : path_arg(library_file(lib)); }

// These four keep their compiled-in paths whatever the settings say. Lib::Text and the other
// broken files are the same for both builds.
std::string native_library(Lib lib) {
  switch (lib) {
    case Lib::Fixture: return FICTCALL_FIXTURE_PATH;
    case Lib::Fictdev: return FICTDEV_PATH;
    case Lib::Noisy: return FICTCALL_NOISY_PATH;
    case Lib::RoundUp: return FICTCALL_ROUNDUP_PATH;
    default: return library_file(lib);
  }
}

// The program's name in the report comes from the path being run, so a build with another file
// name still matches.
testing::AssertionResult same_report(const std::string &actual, const std::string &kind, const std::string &message) {
  return harness::same_fault_report(actual, kind, harness::base_name(fictcall().path()), message);
}

const char *const kConvert = "EConvertError";
const char *const kOverflow = "EOverflow";
const char *const kInvalidOp = "EInvalidOp";
const char *const kAccess = "EAccessViolation";

// The literal is split because a hexadecimal escape takes every hexadecimal digit after it:
// joined, the b of "bordement" would become part of \xE9.
const char kOverflowMessage[] = "D\xE9" "bordement flottant.";
const char kInvalidOpMessage[] = "Op\xE9ration flottante incorrecte.";
const char kAccessMessage[] = "Violation d'acc\xE8s \xE0 l'adresse 00000000. Lecture de l'adresse 00000000.";

// Built during start-up, so no other file's namespace-scope initializer may copy it. Functions
// passed to ValuesIn may, since googletest calls them later, from InitGoogleTest.
const std::vector<std::string> kComma = {"LC_ALL=fr_FR.UTF-8"};

std::string not_a_number(const std::string &text) { return "'" + text + "' n'est pas une valeur flottante correcte."; }

std::string all_bytes() {
  std::string bytes;
  // Starts at 1 because a zero byte would end a command-line argument.
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

bool comma_locale_installed() {
  const locale_t l = newlocale(LC_NUMERIC_MASK, "fr_FR.UTF-8", static_cast<locale_t>(nullptr));
  if (!l) return false;
  // A locale can exist and still use a point, so the separator itself is checked. The text belongs
  // to l and must be compared before freelocale.
  const bool comma = std::strcmp(nl_langinfo_l(RADIXCHAR, l), ",") == 0;
  freelocale(l);
  return comma;
}

bool needs_comma_locale(const std::vector<std::string> &env) {
  for (const std::string &e : env)
    if (e.find("fr_FR") != std::string::npos) return true;
  return false;
}

Row ok(std::string name, Lib lib, std::vector<std::string> args, std::string out, std::vector<std::string> env) {
  return Row{std::move(name), lib, std::move(args), std::move(out), nullptr, std::move(env)};
}

// The message travels in out, and a non-null kind is what marks the row as a failure. The pointer
// is stored, not the text, so kind must outlive the row.
Row fail(std::string name, Lib lib, std::vector<std::string> args, const char *kind, std::string message,
         std::vector<std::string> env) {
  return Row{std::move(name), lib, std::move(args), std::move(message), kind, std::move(env)};
}

Row posix_only(Row row, const char *reason) {
  row.not_on_windows = reason;
  return row;
}

TEST_P(Runs, OutputAndExitCode) {
  const Row &row = GetParam();
  if (row.not_on_windows && windows()) GTEST_SKIP() << row.not_on_windows;
  if (row.only_on_windows && !windows()) GTEST_SKIP() << "a Windows row";
  SKIP_WITHOUT_COMMA_LOCALE(row.env);
  std::vector<std::string> args;
  // Lib::None adds no argument at all, so the row's own arguments then start the command line.
  if (row.lib != Lib::None) args.push_back(library(row.lib));
  args.insert(args.end(), row.args.begin(), row.args.end());
  const Outcome got = run(Launch{args, row.env});
  // Stops here after a signal, since the exit code would then say nothing about the row.
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  EXPECT_TRUE(row.report ? same_report(got.out, row.report, row.out) : same_output(got.out, row.out));
  EXPECT_EQ(got.exit_code, row.report ? 1 : 0);
}

// PartialLibrary has no rows where no partial library is built.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Runs);

}  // namespace fictcall_process
