// fictcall run as a process, as a user runs it: exact arguments and
// environment in, standard output bytes and exit code out.
//
// The program and the libraries are the build's unless FICTCALL_PROGRAM,
// FICTCALL_FICTDEV, FICTCALL_FIXTURE, FICTCALL_NOISY, FICTCALL_ROUNDUP,
// FICTCALL_FAULTS or FICTCALL_MISBEHAVE name others;
// FICTCALL_LAUNCHER (for example "wine") is put before the program.
//
// A program whose name ends in .exe is a Windows one, run under the launcher
// through FICTCALL_EXACT_LAUNCHER: that program starts it with a command line
// the test writes byte for byte, as the Windows program splits it itself.
// Library paths are then given in Windows form. The build's own program and
// libraries, those of this test's native build, serve as the reference that
// another build's output bytes must equal (the Cross/ suite).
#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "process_args.h"

extern char **environ;

namespace {

using process_args::setting;

const std::string &program() {
  static const std::string path = setting("FICTCALL_PROGRAM", FICTCALL_PATH);
  return path;
}

bool windows() {
  static const bool is = process_args::is_windows_program(program());
  return is;
}

// Another build's program, not this test's own.
bool cross() {
  static const bool is = program() != FICTCALL_PATH;
  return is;
}

using process_args::is_locale_variable;
using process_args::windows_path;

// A path as the program under test takes it.
std::string path_arg(const std::string &path) { return windows() ? windows_path(path) : path; }

std::vector<std::string> launcher() { return process_args::words(setting("FICTCALL_LAUNCHER", "")); }

enum class Lib {
  None, Fixture, Fictdev, Noisy, RoundUp, Faults, Misbehave, Missing, Partial, Text, Empty, Truncated, Directory
};

std::string library(Lib lib);

// Files that are not libraries, made once in a directory of their own and
// removed at exit.
class NotLibraries {
 public:
  static const NotLibraries &get() {
    static const NotLibraries files;
    return files;
  }
  std::string dir;

 private:
  NotLibraries() {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fictcall_bad_XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    dir = pattern;
    write_file("text.so", "not a shared library\n");
    write_file("empty.so", "");
    // A real library's first bytes: a valid header, its segments cut off.
    std::string head;
    const int fd = open(library(Lib::Fixture).c_str(), O_RDONLY);
    char chunk[4096];
    const ssize_t n = fd >= 0 ? read(fd, chunk, sizeof chunk) : -1;
    if (n > 0) head.assign(chunk, static_cast<size_t>(n));
    if (fd >= 0) close(fd);
    write_file("truncated.so", head);
    mkdir((dir + "/directory.so").c_str(), 0755);
  }
  ~NotLibraries() {
    for (const char *name : {"text.so", "empty.so", "truncated.so"}) unlink((dir + "/" + name).c_str());
    rmdir((dir + "/directory.so").c_str());
    rmdir(dir.c_str());
  }
  void write_file(const char *name, const std::string &bytes) const {
    const int fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      ADD_FAILURE() << "cannot write " << name;
    if (fd >= 0) close(fd);
  }
};

// The library's file on this machine.
std::string library_file(Lib lib) {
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

// The library's path as the program under test takes it.
std::string library(Lib lib) { return lib == Lib::None ? "" : path_arg(library_file(lib)); }

// The native build's own library, the reference for the Windows build.
std::string native_library(Lib lib) {
  switch (lib) {
    case Lib::Fixture: return FICTCALL_FIXTURE_PATH;
    case Lib::Fictdev: return FICTDEV_PATH;
    case Lib::Noisy: return FICTCALL_NOISY_PATH;
    case Lib::RoundUp: return FICTCALL_ROUNDUP_PATH;
    default: return library_file(lib);
  }
}

std::string base_name(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dir_name(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Where the child's standard output goes.
enum class Sink { Pipe, File, DevFull, Closed, NoReader, Terminal };

struct Launch {
  std::vector<std::string> args;  // after the program name
  std::vector<std::string> env;   // added to ours, whose locale variables are dropped
  Sink sink = Sink::Pipe;
  std::string cwd;
  std::string program = {};  // another copy of the program
  // Windows: the whole command line, argument 0 included, instead of one
  // made from args.
  const std::string *line = nullptr;
  bool native = false;  // the native build's program, directly, with args as they are
};

struct Outcome {
  std::string out;
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
};

void read_all(int fd, std::string *into) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into->append(chunk, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // end of file, or EIO once a terminal's other side is gone
    }
  }
}

// An argument on a Windows command line: quoted when it holds a separator or
// is empty (which the program then skips). A quote cannot be passed.
std::string windows_argument(const std::string &arg) {
  bool plain = !arg.empty();
  for (const char c : arg) plain = plain && static_cast<unsigned char>(c) > 0x20;
  if (arg.find('"') != std::string::npos) ADD_FAILURE() << "no quote can be passed inside an argument: " << arg;
  return plain ? arg : "\"" + arg + "\"";
}

std::string windows_line(const std::string &program_path, const std::vector<std::string> &args) {
  std::string line = "\"" + windows_path(program_path) + "\"";
  for (const std::string &a : args) line += " " + windows_argument(a);
  return line;
}

const std::string &exact_launcher() {
  static const std::string path = setting("FICTCALL_EXACT_LAUNCHER", "");
  return path;
}

// The file the exact launcher reads: the program's path, a line feed, and the
// command line. Removed by the destructor.
struct LineFile {
  std::string path;
  explicit LineFile(const std::string &line) {
    const char *tmp = getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fictcall_line_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      ADD_FAILURE() << "cannot write the command line to " << path;
    if (fd >= 0) close(fd);
  }
  ~LineFile() { unlink(path.c_str()); }
  LineFile(const LineFile &) = delete;
  LineFile &operator=(const LineFile &) = delete;
};

Outcome run(const Launch &launch) {
  std::vector<std::string> words;
  std::unique_ptr<LineFile> line_file;
  const std::string &target = launch.program.empty() ? program() : launch.program;
  if (launch.native) {
    words.push_back(FICTCALL_PATH);
    words.insert(words.end(), launch.args.begin(), launch.args.end());
  } else if (windows()) {
    if (exact_launcher().empty()) ADD_FAILURE() << "FICTCALL_EXACT_LAUNCHER is not set";
    line_file = std::make_unique<LineFile>(windows_path(target) + "\n" +
                                           (launch.line ? *launch.line : windows_line(target, launch.args)));
    words = launcher();
    words.insert(words.end(), {exact_launcher(), windows_path(line_file->path)});
  } else {
    words = launcher();
    words.push_back(target);
    words.insert(words.end(), launch.args.begin(), launch.args.end());
  }
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_words;
  for (char **e = environ; *e; ++e)
    if (!is_locale_variable(*e)) env_words.push_back(*e);
  env_words.insert(env_words.end(), launch.env.begin(), launch.env.end());
  std::vector<char *> envp;
  for (std::string &w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);

  int out_fd = -1;   // what becomes the child's standard output
  int read_fd = -1;  // where the parent reads it, when it does
  std::string file_path;
  switch (launch.sink) {
    case Sink::Pipe:
    case Sink::NoReader: {
      int fds[2];
      if (pipe(fds) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
      read_fd = fds[0];
      out_fd = fds[1];
      if (launch.sink == Sink::NoReader) {
        close(read_fd);  // no reader at all: every write fails
        read_fd = -1;
      }
      break;
    }
    case Sink::File: {
      const char *tmp = getenv("TMPDIR");
      file_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fictcall_out_XXXXXX";
      out_fd = mkstemp(file_path.data());
      if (out_fd < 0) ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
      break;
    }
    case Sink::DevFull: out_fd = open("/dev/full", O_WRONLY); break;
    case Sink::Closed: break;
    case Sink::Terminal: {
      read_fd = posix_openpt(O_RDWR | O_NOCTTY);
      if (read_fd < 0 || grantpt(read_fd) != 0 || unlockpt(read_fd) != 0) ADD_FAILURE() << "no pseudo-terminal";
      out_fd = open(ptsname(read_fd), O_RDWR | O_NOCTTY);
      termios raw;
      tcgetattr(out_fd, &raw);
      cfmakeraw(&raw);  // bytes as written: no LF to CR LF
      tcsetattr(out_fd, TCSANOW, &raw);
      break;
    }
  }

  const pid_t pid = fork();
  if (pid == 0) {
    // No second descriptor of the output may stay open: a process that
    // outlives the child (a Wine session's) would hold the pipe open with it.
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    if (null_fd > 1) close(null_fd);
    if (out_fd >= 0) {
      dup2(out_fd, 1);
      if (out_fd != 1) close(out_fd);
    } else {
      close(1);
    }
    if (read_fd >= 0) close(read_fd);
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (out_fd >= 0) close(out_fd);

  Outcome outcome;
  if (read_fd >= 0) {
    read_all(read_fd, &outcome.out);
    close(read_fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    outcome.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  if (launch.sink == Sink::File) {
    const int fd = open(file_path.c_str(), O_RDONLY);
    read_all(fd, &outcome.out);
    close(fd);
    unlink(file_path.c_str());
  }
  return outcome;
}

std::string escaped(const std::string &s) {
  std::string e;
  for (const char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      e += c;
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", u);
      e += hex;
    }
  }
  if (e.size() > 600) e = e.substr(0, 300) + "..." + e.substr(e.size() - 300);
  return e;
}

testing::AssertionResult same_output(const std::string &actual, const std::string &expected) {
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\n  output:   \"" << escaped(actual) << "\"\n  expected: \"" << escaped(expected)
                                     << "\"";
}

// A report in which some digits vary from run to run. In message, {P} stands
// for the faulting instruction's address and {A} for an address accessed: 8
// uppercase hexadecimal digits when the value fits in 32 bits, 16 otherwise;
// {V} for either verb.
// The place in the first line, 8 digits, is the instruction's offset in its
// module, so that P minus the place is a module's start, on a page boundary.
testing::AssertionResult same_fault_report(const std::string &actual, const std::string &kind,
                                           const std::string &module, const std::string &message) {
  const std::string pattern =
      "Exception " + kind + " dans le module " + module.substr(0, 63) + " \xE0 {O}.\n" + message + "\r\n";
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  uint64_t place = 0, instruction = 0;
  bool same = true, shows_instruction = false;
  size_t i = 0, j = 0;
  while (same && j < pattern.size()) {
    const char field = pattern.compare(j, 1, "{") == 0 && j + 2 < pattern.size() && pattern[j + 2] == '}' ? pattern[j + 1] : 0;
    if (!field) {
      same = i < actual.size() && actual[i++] == pattern[j++];
      continue;
    }
    if (field == 'V') {
      const size_t verb = actual.compare(i, 7, "Lecture") == 0 ? 7 : actual.compare(i, 8, "\xC9" "criture") == 0 ? 8 : 0;
      same = verb > 0;
      i += verb;
      j += 3;
      continue;
    }
    size_t digits = 0;
    uint64_t value = 0;
    while (digits < 16 && i + digits < actual.size() && digit(actual[i + digits]) >= 0)
      value = value << 4 | static_cast<unsigned>(digit(actual[i + digits++]));
    same = field == 'O' ? digits == 8 : (digits == 8 || (digits == 16 && value > 0xFFFFFFFFu));
    if (field == 'O') place = value;
    if (field == 'P') instruction = value, shows_instruction = true;
    i += digits;
    j += 3;
  }
  same = same && i == actual.size();
  const bool aligned = !shows_instruction || ((instruction - place) & 0xFFF) == 0;
  if (same && aligned) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\n  output:   \"" << escaped(actual) << "\"\n  expected: \"" << escaped(pattern)
                                     << "\"" << (same ? "  (P minus the place is not on a page boundary)" : "");
}

// The two-line report of the program itself, whatever the eight hexadecimal
// digits of its place.
testing::AssertionResult same_report(const std::string &actual, const std::string &kind,
                                     const std::string &message) {
  return same_fault_report(actual, kind, base_name(program()), message);
}

// The eight digits of the place in a report's first line.
std::string place_of(const std::string &out) {
  const size_t at = out.find(" \xE0 ");
  return at == std::string::npos ? "" : out.substr(at + 3, 8);
}

bool comma_locale_installed() {
  const locale_t l = newlocale(LC_NUMERIC_MASK, "fr_FR.UTF-8", static_cast<locale_t>(nullptr));
  if (!l) return false;
  const bool comma = std::strcmp(nl_langinfo_l(RADIXCHAR, l), ",") == 0;
  freelocale(l);
  return comma;
}

bool needs_comma_locale(const std::vector<std::string> &env) {
  for (const std::string &e : env)
    if (e.find("fr_FR") != std::string::npos) return true;
  return false;
}

#define SKIP_WITHOUT_COMMA_LOCALE(env)                                                         \
  if (needs_comma_locale(env) && !comma_locale_installed())                                    \
  GTEST_SKIP() << "no fr_FR.UTF-8 locale on this machine (the comma_locale test generates it " \
                  "with localedef when it can)"

// One run: the library, the arguments after it, and either the exact output
// of a normal run (exit code 0) or the failure kind and the second line of the
// report (exit code 1).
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

void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

Row ok(std::string name, Lib lib, std::vector<std::string> args, std::string out,
       std::vector<std::string> env = {}) {
  return Row{std::move(name), lib, std::move(args), std::move(out), nullptr, std::move(env)};
}

Row fail(std::string name, Lib lib, std::vector<std::string> args, const char *kind, std::string message,
         std::vector<std::string> env = {}) {
  return Row{std::move(name), lib, std::move(args), std::move(message), kind, std::move(env)};
}

Row posix_only(Row row, const char *reason) {
  row.not_on_windows = reason;
  return row;
}

template <typename R>
std::string row_name(const testing::TestParamInfo<R> &info) {
  return info.param.name;
}

class Runs : public testing::TestWithParam<Row> {};

TEST_P(Runs, OutputAndExitCode) {
  const Row &row = GetParam();
  if (row.not_on_windows && windows()) GTEST_SKIP() << row.not_on_windows;
  if (row.only_on_windows && !windows()) GTEST_SKIP() << "a Windows row";
  SKIP_WITHOUT_COMMA_LOCALE(row.env);
  std::vector<std::string> args;
  if (row.lib != Lib::None) args.push_back(library(row.lib));
  args.insert(args.end(), row.args.begin(), row.args.end());
  const Outcome got = run(Launch{args, row.env});
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  EXPECT_TRUE(row.report ? same_report(got.out, row.report, row.out) : same_output(got.out, row.out));
  EXPECT_EQ(got.exit_code, row.report ? 1 : 0);
}

const char *const kConvert = "EConvertError";
const char *const kOverflow = "EOverflow";
const char *const kInvalidOp = "EInvalidOp";
const char *const kAccess = "EAccessViolation";

std::string not_a_number(const std::string &text) { return "'" + text + "' n'est pas une valeur flottante correcte."; }

const char kOverflowMessage[] = "D\xE9" "bordement flottant.";
const char kInvalidOpMessage[] = "Op\xE9ration flottante incorrecte.";
const char kAccessMessage[] = "Violation d'acc\xE8s \xE0 l'adresse 00000000. Lecture de l'adresse 00000000.";

const std::vector<std::string> kComma = {"LC_ALL=fr_FR.UTF-8"};

// --- Every command against the fixture library ----------------------------
// The fixture's ids follow the binding list: ea 1, nea 2, ... cnsbstr 72.

std::vector<Row> every_command() {
  std::vector<Row> rows;
  const Lib F = Lib::Fixture;
  // integer (channel): id*1000 + 7
  for (const auto &[name, out] : std::vector<std::pair<std::string, std::string>>{
           {"ea", "1007"}, {"rsa", "7007"}, {"eb", "11007"}, {"rsb", "15007"}, {"stdea", "22007"},
           {"cea", "23007"}, {"stdrsa", "36007"}, {"crsa", "37007"}, {"stdeb", "44007"}, {"ceb", "45007"}})
    rows.push_back(ok(name, F, {name, "7"}, out + "\r\n"));
  // integer (third, fourth): id*1000 + 10*3 + 4
  for (const auto &[name, out] : std::vector<std::pair<std::string, std::string>>{
           {"sa", "5034"}, {"sb", "13034"}, {"stdsa", "32034"}, {"csa", "33034"}, {"stdsb", "48034"},
           {"csb", "49034"}})
    rows.push_back(ok(name, F, {name, "3", "4"}, out + "\r\n"));
  // text (channel)
  for (const std::string name : {"nea", "nead", "nsa", "nsad", "neb", "nsb", "stdnea", "cnea", "stdnead",
                                 "cnead", "stdnsa", "cnsa", "stdnsad", "cnsad", "stdneb", "cneb", "stdnsb",
                                 "cnsb"})
    rows.push_back(ok(name, F, {name, "7"}, name + "(I:7)\r\n"));
  // real (channel): id*1e6 + 7
  for (const auto &[name, out] : std::vector<std::pair<std::string, std::string>>{
           {"ead", "4000007"}, {"rsad", "10000007"}, {"stdead", "26000007"}, {"cead", "27000007"},
           {"stdeas", "54000007"}, {"stdrsad", "42000007"}, {"crsad", "43000007"}, {"stdrsas", "56000007"}})
    rows.push_back(ok(name, F, {name, "7"}, out + "\r\n"));
  // real writes, channel 7 and value 2.5 in the export's own order: id*1e6 + 7000 + 2.5
  for (const auto &[name, out] : std::vector<std::pair<std::string, std::string>>{
           {"sad", "8007002.5"}, {"stdsad", "38007002.5"}, {"csad", "39007002.5"}, {"stdsas", "55007002.5"}})
    rows.push_back(ok(name, F, {name, "7", "2.5"}, out + "\r\n"));
  // text, no parameter
  for (const std::string name : {"titre", "detail", "stdtitre", "ctitre", "stddetail"})
    rows.push_back(ok(name, F, {name}, name + "()\r\n"));
  std::string all_bytes;
  for (int b = 1; b < 256; ++b) all_bytes += static_cast<char>(b);
  rows.push_back(ok("cdetail", F, {"cdetail"}, "cdetail()" + all_bytes + "\r\n"));
  // text (text)
  for (const std::string name : {"stdeadstr", "stdneadstr", "stdnsadstr", "stdebstr", "stdnebstr", "stdnsbstr",
                                 "ceadstr", "cneadstr", "cnsadstr", "cebstr", "cnebstr", "cnsbstr"})
    rows.push_back(ok(name, F, {name, "7"}, name + "(T:'7')\r\n"));
  // text (third, fourth)
  for (const std::string name : {"stdsadstr", "stdsbstr", "csadstr", "csbstr"})
    rows.push_back(ok(name, F, {name, "3", "4"}, name + "(T:'3',T:'4')\r\n"));
  // bound, exported by the fixture, and still no command
  for (const std::string name : {"stdeadouble", "ceadouble", "stdrsb", "crsb"})
    rows.push_back(ok("NotACommand_" + name, F, {name, "7"}, ""));
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Runs, testing::ValuesIn(every_command()), row_name<Row>);

// --- Arguments, numbers and parameters, against the fixture ----------------

std::vector<Row> fixture_edges() {
  const Lib F = Lib::Fixture;
  // Longer than any buffer of the program; a Windows command line holds at
  // most 32767 characters.
  const size_t long_size = windows() ? 30000 : 100000;
  const std::string long_digits = std::string(long_size - 1, '0') + "7";
  const std::string long_word = std::string(long_size - 1, 'x') + "y";
  return {
      // defaults: first number 11, second 22
      ok("DefaultFirstNumber", F, {"ea"}, "1011\r\n"),
      ok("DefaultBothNumbers", F, {"sa"}, "5132\r\n"),
      ok("DefaultSecondNumber", F, {"sa", "3"}, "5052\r\n"),
      ok("DefaultRealWrite", F, {"sad"}, "8011022\r\n"),
      ok("DefaultSingleWrite", F, {"stdsas"}, "55011022\r\n"),
      // the count of arguments
      posix_only(ok("EmptyArgumentEndsTheLine", F, {"ea", "", "abc"}, "1011\r\n"),
                 "Windows skips an empty quoted pair like a separator: see the Windows/CommandLine rows"),
      ok("EmptyCommandMatchesNothing", F, {"", "7"}, ""),
      ok("ArgumentsPastTheFourthIgnored", F, {"sa", "3", "4", "abc", "def"}, "5034\r\n"),
      fail("FourthArgumentReadForOneNumberCommand", F, {"ea", "7", "abc"}, kConvert, not_a_number("abc")),
      fail("ThirdArgumentReadForTextCommand", F, {"stdeadstr", "abc"}, kConvert, not_a_number("abc")),
      fail("FourthArgumentReadForTextCommand", F, {"stdsadstr", "3", "&H10"}, kConvert, not_a_number("&H10")),
      fail("NumbersReadBeforeTheCommandIsMatched", F, {"xyz", "abc"}, kConvert, not_a_number("abc")),
      fail("ThirdArgumentRejectedBeforeFourth", F, {"sa", "abc", "def"}, kConvert, not_a_number("abc")),
      // command names: exact bytes
      ok("CommandCaseMatters", F, {"EA", "7"}, ""),
      ok("CommandNotTrimmed", F, {"ea ", "7"}, ""),
      ok("CommandPrefixMatchesNothing", F, {"e", "7"}, ""),
      ok("CommandWithHighByteMatchesNothing", F, {"ea\xE9", "7"}, ""),
      // rounding to integer parameters, shown whole by a text export
      ok("HalfToEvenDown", F, {"nea", "2.5"}, "nea(I:2)\r\n"),
      ok("HalfToEvenUp", F, {"nea", "3.5"}, "nea(I:4)\r\n"),
      ok("HalfToEvenNegative", F, {"nea", "-2.5"}, "nea(I:-2)\r\n"),
      ok("NegativeHalfToZero", F, {"nea", "-0.5"}, "nea(I:0)\r\n"),
      ok("JustBelowInt32Max", F, {"nea", "2147483647.49"}, "nea(I:2147483647)\r\n"),
      fail("HalfAboveInt32Max", F, {"nea", "2147483647.5"}, kInvalidOp, kInvalidOpMessage),
      ok("HalfBelowInt32MinToEven", F, {"nea", "-2147483648.5"}, "nea(I:-2147483648)\r\n"),
      fail("BelowInt32Min", F, {"nea", "-2147483648.51"}, kInvalidOp, kInvalidOpMessage),
      fail("FourthOutOfRange", F, {"sa", "3", "3e9"}, kInvalidOp, kInvalidOpMessage),
      fail("ThirdOutOfRangeInTwoNumberCommand", F, {"csa", "3e9", "4"}, kInvalidOp, kInvalidOpMessage),
      // number texts
      ok("SeparatorAlone", F, {"nea", "."}, "nea(I:0)\r\n"),
      ok("ExponentWithoutDigits", F, {"nea", "1e"}, "nea(I:1)\r\n"),
      ok("BlanksAround", F, {"nea", "  7  "}, "nea(I:7)\r\n"),
      fail("TabBeforeNumber", F, {"nea", "\t7"}, kConvert, not_a_number("\t7")),
      fail("LoneSign", F, {"nea", "-"}, kConvert, not_a_number("-")),
      ok("BelowDoubleRange", F, {"nea", "1e-400"}, "nea(I:0)\r\n"),
      fail("BeyondDoubleRange", F, {"nea", "1e400"}, kOverflow, kOverflowMessage),
      fail("ExponentDigitPastLimit", F, {"nea", "1e5000"}, kConvert, not_a_number("1e5000")),
      fail("CommaUnderPointLocale", F, {"nea", "2,5"}, kConvert, not_a_number("2,5")),
      fail("HighBytesKeptInReport", F, {"nea", "\x80\xE9\xFF"}, kConvert, not_a_number("\x80\xE9\xFF")),
      ok("LongNumberArgument", F, {"nea", long_digits}, "nea(I:7)\r\n"),
      fail("LongRejectedArgumentReportedWhole", F, {"nea", long_word}, kConvert, not_a_number(long_word)),
      // integer results print as their low 16 bits, unsigned
      ok("IntegerAbove16Bits", F, {"ea", "99000"}, "34464\r\n"),
      ok("NegativeInteger", F, {"ea", "-16536"}, "50000\r\n"),
      ok("InvalidChannelValue", F, {"ea", "-1777"}, "64759\r\n"),
      // real and single values
      ok("RealWriteValueIsADouble", F, {"sad", "7", "1.00000001"}, "8007001.00000001024\r\n"),
      ok("RealWriteValueBeyondSingleRange", F, {"sad", "7", "1e300"}, "1.00000000000000005E300\r\n"),
      ok("SingleWriteValueIsASingle", F, {"stdsas", "7", "1.00000001"}, "55007001\r\n"),
      ok("SingleJustBelowOverflow", F, {"stdsas", "7", "340282356779733623858607532500980858880"},
         "3.4028234663852886E38\r\n"),
      fail("SingleAtOverflowMidpoint", F, {"stdsas", "7", "340282356779733661637539395458142568448"}, kOverflow,
           kOverflowMessage),
      fail("SingleOverflow", F, {"stdsas", "7", "1e39"}, kOverflow, kOverflowMessage),
      fail("NegativeSingleOverflow", F, {"stdsas", "7", "-1e39"}, kOverflow, kOverflowMessage),
      fail("SingleCheckedBeforeChannel", F, {"stdsas", "3e9", "1e39"}, kOverflow, kOverflowMessage),
      fail("SingleWriteChannelOutOfRange", F, {"stdsas", "3e9", "2"}, kInvalidOp, kInvalidOpMessage),
      // texts pass as typed, an absent one as the empty text
      ok("TextAsTyped", F, {"stdeadstr", " 1.50 "}, "stdeadstr(T:' 1.50 ')\r\n"),
      ok("TextNotTheNumber", F, {"cebstr", "1e5"}, "cebstr(T:'1e5')\r\n"),
      ok("AbsentTextIsEmpty", F, {"stdneadstr"}, "stdneadstr(T:'')\r\n"),
      ok("AbsentFourthTextIsEmpty", F, {"csadstr", "3"}, "csadstr(T:'3',T:'')\r\n"),
      ok("BothTextsAbsent", F, {"stdsbstr"}, "stdsbstr(T:'',T:'')\r\n"),
      ok("LongTextArgumentAndResult", F, {"cneadstr", long_digits}, "cneadstr(T:'" + long_digits + "')\r\n"),
      // results the library owns
      ok("NullTextResult", F, {"nsb", "404"}, "\r\n"),
      ok("NullTextResultOfTextExport", F, {"cnsbstr", "404"}, "\r\n"),
  };
}

INSTANTIATE_TEST_SUITE_P(Fixture, Runs, testing::ValuesIn(fixture_edges()), row_name<Row>);

// A library that rounds upward from its start-up on: the single passed to
// stdsas, which it returns, is still the nearest one, ties to even.
std::vector<Row> library_rounding_upward() {
  const Lib U = Lib::RoundUp;
  return {
      ok("SingleNearestBelow", U, {"stdsas", "0", "0.7"}, "0.699999988079071045\r\n"),
      ok("NegativeSingleNearestFurtherFromZero", U, {"stdsas", "0", "-0.1"}, "-0.100000001490116119\r\n"),
      ok("SingleTieToEvenBelow", U, {"stdsas", "0", "1.000000059604644775390625"}, "1\r\n"),
      ok("BelowHalfTheSmallestSingleIsZero", U, {"stdsas", "0", "7e-46"}, "0\r\n"),
      ok("AboveTheLargestSingleBelowTheMidpoint", U, {"stdsas", "0", "340282356779733623858607532500980858880"},
         "3.4028234663852886E38\r\n"),
  };
}

INSTANTIATE_TEST_SUITE_P(RoundUpLibrary, Runs, testing::ValuesIn(library_rounding_upward()), row_name<Row>);

// --- Loading ----------------------------------------------------------------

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

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Runs);
INSTANTIATE_TEST_SUITE_P(PartialLibrary, Runs, testing::ValuesIn(partial_library()), row_name<Row>);

TEST(Loading, LibraryWithoutTheExportStillLoads) {
  const Outcome got = run(Launch{{library(Lib::Noisy), "ea", "0"}});
  ASSERT_EQ(got.out.substr(0, 7), "loaded\n");
  EXPECT_TRUE(same_report(got.out.substr(7), kAccess, kAccessMessage));
  EXPECT_EQ(got.exit_code, 1);
}

// --- Against fictdev ---------------------------------------------------------

const char kEntreeAn0[] = "entr\xE9" "e an. 0";

std::vector<Row> against_fictdev() {
  const Lib D = Lib::Fictdev;
  return {
      ok("UnknownCommand", D, {"xyz"}, ""),
      ok("UpperCaseCommand", D, {"EA"}, ""),
      ok("DefaultChannelEleven", D, {"ea"}, "64759\r\n"),
      ok("StdWrite", D, {"stdsa", "100", "0"}, "500\r\n"),
      ok("WriteAbove16Bits", D, {"sa", "10000", "0"}, "50000\r\n"),
      ok("EachRunIsANewProcess", D, {"rsa", "0"}, "0\r\n"),
      ok("HalfRoundsToZero", D, {"ea", "0.5"}, "0\r\n"),
      ok("HalfRoundsToTwo", D, {"ea", "1.5"}, "64759\r\n"),
      ok("RealReading", D, {"ead", "1"}, "11.1099999999999994\r\n"),
      ok("RealReadingOfZero", D, {"ead", "0"}, "0\r\n"),
      ok("RealInvalidChannel", D, {"ead", "2"}, "-777\r\n"),
      fail("Abc", D, {"ea", "abc"}, kConvert, not_a_number("abc")),
      fail("RadixTextIsNotANumber", D, {"stdeadstr", "&H10"}, kConvert, not_a_number("&H10")),
      ok("SeparatorAlone", D, {"ea", "."}, "0\r\n"),
      ok("ExponentWithoutDigits", D, {"ea", "1e"}, "11\r\n"),
      fail("ExponentDigitPastLimit", D, {"ea", "1e5000"}, kConvert, not_a_number("1e5000")),
      fail("BeyondDoubleRange", D, {"ea", "1e400"}, kOverflow, kOverflowMessage),
      ok("BelowDoubleRange", D, {"ea", "1e-400"}, "0\r\n"),
      ok("JustBelowInt32Max", D, {"sb", "2147483647.49", "0"}, "65535\r\n"),
      fail("HalfAboveInt32Max", D, {"ea", "2147483647.5"}, kInvalidOp, kInvalidOpMessage),
      ok("HalfBelowInt32Min", D, {"sb", "-2147483648.5", "1"}, "0\r\n"),
      fail("MissingCExport", D, {"crsa", "0"}, kAccess, kAccessMessage),
      fail("MissingCRealExport", D, {"crsad", "0"}, kAccess, kAccessMessage),
      fail("MissingSingleExports", D, {"stdsas", "0", "1"}, kAccess, kAccessMessage),
      fail("MissingStdRealReading", D, {"stdeas", "0"}, kAccess, kAccessMessage),
      fail("MissingStdRealReadBack", D, {"stdrsas", "0"}, kAccess, kAccessMessage),
      fail("MissingExportParameterFailsFirst", D, {"crsa", "3e9"}, kInvalidOp, kInvalidOpMessage),
      ok("BoundButNoCommandStdrsb", D, {"stdrsb", "0"}, ""),
      ok("BoundButNoCommandStdeadouble", D, {"stdeadouble", "0"}, ""),
      ok("TextWithNoArgument", D, {"stdneadstr"}, std::string(kEntreeAn0) + "\r\n"),
      ok("CTextExport", D, {"cnebstr", "1"}, "entr\xE9" "e binaire 1\r\n"),
      ok("RealWrite", D, {"sad", "0", "2"}, "2.20000000000000018\r\n"),
      ok("StdRealWrite", D, {"stdsad", "0", "2"}, "2.20000000000000018\r\n"),
      ok("CRealWrite", D, {"csad", "0", "2"}, "2.20000000000000018\r\n"),
      ok("RealWriteOfEleven", D, {"sad", "0", "11"}, "12.1000000000000014\r\n"),
      // products rounded to 64 bits, then to the even double of a tie: one
      // rounding would print 2252.69000000000005, 45067.0000000000073,
      // -4505.82000000000062, 6.11709999999999613E-309, 15764.1000000000004
      ok("RealWriteTwiceRoundedAbove", D, {"sad", "0", "2047.9"}, "2252.69000000000051\r\n"),
      ok("StdRealWriteTwiceRoundedBelow", D, {"stdsad", "0", "40970"}, "45067\r\n"),
      ok("CRealWriteNegativeTwiceRoundedNearerZero", D, {"csad", "0", "-4096.2"}, "-4505.81999999999971\r\n"),
      ok("RealWriteSubnormalTwiceRoundedAbove", D, {"sad", "0", "5.561e-309"}, "6.11710000000000107E-309\r\n"),
      ok("RealWriteTwiceRoundedPastSixteenDigits", D, {"sad", "0", "14331"}, "15764.1000000000022\r\n"),
      ok("StdTextWriteTwiceRoundedAbove", D, {"stdsadstr", "2047.9", "0"}, "2252.690000000001\r\n"),
      ok("CTextWriteTwiceRoundedBelow", D, {"csadstr", "0", "40970"}, "45067\r\n"),
      ok("Write", D, {"sa", "3", "0"}, "15\r\n"),
      ok("CWriteChannelFirst", D, {"csa", "0", "3"}, "15\r\n"),
      ok("CWriteInvalidChannel", D, {"csa", "3", "0"}, "64759\r\n"),
      ok("StdTextWrite", D, {"stdsadstr", "3", "0"}, "3.3\r\n"),
      ok("CTextWrite", D, {"csadstr", "0", "3"}, "3.3\r\n"),
      ok("NameWithLeadingBlank", D, {"nea", "1"}, " entr\xE9" "e analogique 1\r\n"),
      ok("EmptyName", D, {"nsa", "1"}, "\r\n"),
      ok("DetailKeepsTrailingBlank", D, {"detail"}, "d\xE9tail de l'appareillage fictif \r\n"),
      ok("Title", D, {"ctitre"}, "titre (fictif)\r\n"),
      ok("BinaryInput", D, {"ceb", "-3"}, "1\r\n"),
  };
}

INSTANTIATE_TEST_SUITE_P(Fictdev, Runs, testing::ValuesIn(against_fictdev()), row_name<Row>);

// --- The user's decimal separator --------------------------------------------

const char kSystemLocale[] =
    "the Windows build reads the system default locale, which Wine takes from LC_ALL, LC_CTYPE or LANG";

Row windows_only(Row row) {
  row.name = "Windows_" + row.name;
  row.only_on_windows = true;
  return row;
}

std::vector<Row> separators() {
  const Lib D = Lib::Fictdev, F = Lib::Fixture;
  return {
      ok("CommaReal", D, {"ead", "1"}, "11,1099999999999994\r\n", kComma),
      fail("PointRejectedUnderComma", D, {"ea", "2.5"}, kConvert, not_a_number("2.5"), kComma),
      ok("CommaAccepted", D, {"ea", "2,5"}, "64759\r\n", kComma),
      ok("CommaAcceptedAndPrinted", F, {"sad", "7", "2,5"}, "8007002,5\r\n", kComma),
      ok("CommaAlone", D, {"ea", ","}, "0\r\n", kComma),
      ok("CommaScientific", D, {"sad", "0", "1e20"}, "1,10000000000000016E20\r\n", kComma),
      ok("TextPassedAsTypedUnderComma", F, {"stdsadstr", "2,5", "0"}, "stdsadstr(T:'2,5',T:'0')\r\n", kComma),
      ok("LibraryTextKeepsItsPoint", D, {"stdsadstr", "3", "0"}, "3.3\r\n", kComma),
      fail("HighBytesUnchangedUnderUtf8", F, {"nea", "\xE9\xFF"}, kConvert, not_a_number("\xE9\xFF"), kComma),
      posix_only(ok("NumericCategory", D, {"ead", "1"}, "11,1099999999999994\r\n", {"LC_NUMERIC=fr_FR.UTF-8"}),
                 kSystemLocale),
      ok("Lang", D, {"ead", "1"}, "11,1099999999999994\r\n", {"LANG=fr_FR.UTF-8"}),
      ok("AllOverridesNumeric", D, {"ead", "1"}, "11.1099999999999994\r\n",
         {"LC_ALL=C", "LC_NUMERIC=fr_FR.UTF-8"}),
      posix_only(ok("NumericOverridesLang", D, {"ead", "1"}, "11.1099999999999994\r\n",
                    {"LC_NUMERIC=C", "LANG=fr_FR.UTF-8"}),
                 kSystemLocale),
      // Windows: Wine's system locale follows LC_ALL, LC_CTYPE and LANG
      windows_only(ok("CharacterTypeSetsTheSystemLocale", D, {"ead", "1"}, "11,1099999999999994\r\n",
                      {"LC_CTYPE=fr_FR.UTF-8"})),
      windows_only(ok("NumericCategoryIsNotTheSystemLocale", D, {"ead", "1"}, "11,1099999999999994\r\n",
                      {"LC_NUMERIC=C", "LANG=fr_FR.UTF-8"})),
      ok("UnknownLocaleGivesPoint", D, {"ead", "1"}, "11.1099999999999994\r\n", {"LC_ALL=xx_YY.UTF-8"}),
      ok("NoLocaleVariableGivesPoint", D, {"ead", "1"}, "11.1099999999999994\r\n"),
  };
}

INSTANTIATE_TEST_SUITE_P(Separator, Runs, testing::ValuesIn(separators()), row_name<Row>);

// --- Standard output as a file, a full device, nothing, a dead pipe, a terminal

TEST(Output, ResultToFile) {
  const Outcome got = run(Launch{{library(Lib::Fictdev), "ead", "1"}, {}, Sink::File});
  EXPECT_TRUE(same_output(got.out, "11.1099999999999994\r\n"));
  EXPECT_EQ(got.exit_code, 0);
}

TEST(Output, ReportToFile) {
  const Outcome got = run(Launch{{library(Lib::Fictdev), "ea", "abc"}, {}, Sink::File});
  EXPECT_TRUE(same_report(got.out, kConvert, not_a_number("abc")));
  EXPECT_EQ(got.exit_code, 1);
}

TEST(Output, LongResultToFile) {
  const std::string digits = std::string(5000, '0') + "1";
  const Outcome got = run(Launch{{library(Lib::Fixture), "stdnebstr", digits}, {}, Sink::File});
  EXPECT_TRUE(same_output(got.out, "stdnebstr(T:'" + digits + "')\r\n"));
  EXPECT_EQ(got.exit_code, 0);
}

// A run whose result could not be written does not end as a success.
TEST(Output, FullDeviceFailsTheRun) {
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"ea", "0"}, {"cdetail"}, {"ea", "abc"}}) {
    std::vector<std::string> all{library(Lib::Fixture)};
    all.insert(all.end(), args.begin(), args.end());
    const Outcome got = run(Launch{all, {}, Sink::DevFull});
    EXPECT_EQ(got.signal, 0) << args[0];
    EXPECT_EQ(got.exit_code, 1) << args[0];
  }
}

TEST(Output, ClosedOutputFailsTheRun) {
  const Outcome got = run(Launch{{library(Lib::Fixture), "ea", "0"}, {}, Sink::Closed});
  EXPECT_EQ(got.signal, 0);
  EXPECT_EQ(got.exit_code, 1);
}

TEST(Output, ClosedOutputWithNothingToWriteSucceeds) {
  const Outcome got = run(Launch{{library(Lib::Fixture), "xyz"}, {}, Sink::Closed});
  EXPECT_EQ(got.exit_code, 0);
}

TEST(Output, PipeWithoutReaderFailsTheRunWithoutSignal) {
  for (const char *command : {"ea", "cdetail"}) {
    const Outcome got = run(Launch{{library(Lib::Fixture), command}, {}, Sink::NoReader});
    EXPECT_EQ(got.signal, 0) << command;
    EXPECT_EQ(got.exit_code, 1) << command;
  }
}

TEST(Output, Terminal) {
  if (windows())
    GTEST_SKIP() << "Wine puts a console of its own between the program and a terminal and re-encodes what "
                    "reaches it: see Output.ConsoleUnderWine";
  Outcome got = run(Launch{{library(Lib::Fictdev), "ead", "1"}, {}, Sink::Terminal});
  EXPECT_TRUE(same_output(got.out, "11.1099999999999994\r\n"));
  EXPECT_EQ(got.exit_code, 0);
  got = run(Launch{{library(Lib::Fixture), "cdetail"}, {}, Sink::Terminal});
  std::string all_bytes;
  for (int b = 1; b < 256; ++b) all_bytes += static_cast<char>(b);
  EXPECT_TRUE(same_output(got.out, "cdetail()" + all_bytes + "\r\n"));
  got = run(Launch{{library(Lib::Fictdev), "crsa", "0"}, {}, Sink::Terminal});
  EXPECT_TRUE(same_report(got.out, kAccess, kAccessMessage));
  EXPECT_EQ(got.exit_code, 1);
}

// Under Wine a terminal is a console, written line by line; what reaches the
// terminal is Wine's rendering of it, so only the ASCII text is compared.
TEST(Output, ConsoleUnderWine) {
  if (!windows()) GTEST_SKIP() << "a Windows test";
  Outcome got = run(Launch{{library(Lib::Fictdev), "ead", "1"}, {}, Sink::Terminal});
  EXPECT_NE(got.out.find("11.1099999999999994"), std::string::npos) << escaped(got.out);
  EXPECT_EQ(got.exit_code, 0);
  got = run(Launch{{library(Lib::Fictdev), "crsa", "0"}, {}, Sink::Terminal});
  EXPECT_NE(got.out.find("EAccessViolation"), std::string::npos) << escaped(got.out);
  EXPECT_EQ(got.exit_code, 1);
}

// --- The report's place ---------------------------------------------------------

TEST(ReportPlace, SameSiteSamePlaceInEveryRun) {
  const Launch launch{{library(Lib::Fictdev), "ea", "abc"}};
  const std::string first = place_of(run(launch).out);
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(place_of(run(launch).out), first);
  EXPECT_EQ(place_of(run(Launch{{library(Lib::Fictdev), "sa", "1", "xyz"}}).out), first);
}

TEST(ReportPlace, DifferentSitesDifferentPlaces) {
  const std::string convert = place_of(run(Launch{{library(Lib::Fictdev), "ea", "abc"}}).out);
  const std::string access = place_of(run(Launch{{library(Lib::Fictdev), "crsa", "0"}}).out);
  const std::string invalid = place_of(run(Launch{{library(Lib::Fictdev), "ea", "3e9"}}).out);
  EXPECT_NE(convert, access);
  EXPECT_NE(convert, invalid);
  EXPECT_NE(access, invalid);
}

// Wine reads file names in the locale's character set: without a locale,
// ASCII, so a name with é needs a UTF-8 one.
std::vector<std::string> utf8_file_names() {
  return windows() ? std::vector<std::string>{"LC_ALL=C.UTF-8"} : std::vector<std::string>{};
}

// A directory made for one test, removed with what it holds.
struct TempDir {
  std::string path;
  explicit TempDir(const char *stem) {
    const char *tmp = getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "_XXXXXX";
    if (!mkdtemp(path.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  }
  ~TempDir() {
    const std::string command = "rm -rf '" + path + "'";
    if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path;
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
};

bool copy_file(const std::string &from, const std::string &to) {
  const std::string command = "cp '" + from + "' '" + to + "'";
  return system(command.c_str()) == 0;
}

TEST(ReportProgramName, CutTo63Bytes) {
  const TempDir dir("fictcall_name");
  // A Windows program sees file names in its code page, where Wine stores
  // them in UTF-8: the name with é as its one byte, the file as two.
  const std::string name = std::string(60, 'n') + "\xE9" "-0123456789";
  const std::string file = windows() ? std::string(60, 'n') + "\xC3\xA9" "-0123456789.exe" : name;
  const std::string copy = dir.path + "/" + file;
  ASSERT_TRUE(copy_file(program(), copy));
  const Outcome got = run(Launch{{library(Lib::Fictdev), "ea", "abc"}, utf8_file_names(), Sink::Pipe, "", copy});
  const std::string head = "Exception EConvertError dans le module " + name.substr(0, 63) + " \xE0 ";
  EXPECT_EQ(got.out.substr(0, head.size()), head) << escaped(got.out);
  EXPECT_EQ(got.exit_code, 1);
}

// --- Faults inside the library, or in reading what it returned -----------------

enum class Machine { X86, X86_64, Arm64, Other };

// The processor the program under test is built for, read from its file's
// header (ELF or PE, both little-endian here).
Machine program_machine() {
  static const Machine machine = [] {
    std::string head;
    const int fd = open(program().c_str(), O_RDONLY);
    char chunk[4096];
    const ssize_t n = fd >= 0 ? read(fd, chunk, sizeof chunk) : -1;
    if (n > 0) head.assign(chunk, static_cast<size_t>(n));
    if (fd >= 0) close(fd);
    const auto u16 = [&](size_t at) {
      return at + 2 <= head.size() ? static_cast<unsigned char>(head[at]) | static_cast<unsigned char>(head[at + 1]) << 8
                                   : 0;
    };
    unsigned code = 0;
    if (head.compare(0, 4, "\x7F" "ELF") == 0) {
      code = static_cast<unsigned>(u16(18));  // e_machine
      return code == 3 ? Machine::X86 : code == 62 ? Machine::X86_64 : code == 183 ? Machine::Arm64 : Machine::Other;
    }
    if (head.compare(0, 2, "MZ") == 0) {
      const size_t pe = static_cast<size_t>(u16(0x3C)) | static_cast<size_t>(u16(0x3E)) << 16;
      if (head.compare(pe, 4, std::string("PE\0\0", 4)) == 0) code = static_cast<unsigned>(u16(pe + 4));
      return code == 0x14C ? Machine::X86 : code == 0x8664 ? Machine::X86_64 : code == 0xAA64 ? Machine::Arm64 : Machine::Other;
    }
    return Machine::Other;
  }();
  return machine;
}

bool x86() { return program_machine() == Machine::X86 || program_machine() == Machine::X86_64; }
bool wide_addresses() { return program_machine() == Machine::X86_64 || program_machine() == Machine::Arm64; }

// "Écriture" for a write where the system tells writes from reads. An arm64
// kernel puts the exception syndrome in the signal frame; qemu-user does not,
// so that under an emulator the program can only say "Lecture".
std::string write_verb() {
  return program_machine() == Machine::Arm64 && !launcher().empty() ? "Lecture" : "\xC9" "criture";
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
  return "Violation d'acc\xE8s \xE0 l'adresse {P}. " + verb + " de l'adresse " + address + ".";
}

class Faults : public testing::TestWithParam<FaultRow> {};

TEST_P(Faults, ReportAndExitCode) {
  const FaultRow &row = GetParam();
  if (row.unsupported) GTEST_SKIP() << row.unsupported;
  std::vector<std::string> args{library(Lib::Faults)};
  args.insert(args.end(), row.args.begin(), row.args.end());
  const Outcome got = run(Launch{args});
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  const std::string module = row.in_program ? base_name(program()) : base_name(library_file(Lib::Faults));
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
      unless(program_machine() == Machine::X86_64, "an x86-64 rule",
             {"NonCanonicalAddress", {"sa", "-2147483648", "0"}, kAccess, false,
              access("Lecture", "FFFFFFFFFFFFFFFF")}),
      // code at an address in no module: given as itself, under the program's name
      {"CallToAddressZero", {"cea", "0"}, kAccess, true,
       "Violation d'acc\xE8s \xE0 l'adresse 00000000. Lecture de l'adresse 00000000."},
      {"StackRunOut", {"eb"}, kAccess, false, access(write, "{A}")},
      // a text that points nowhere faults in the program, which reads it
      {"BadTextPointer", {"nea", "16"}, kAccess, true, access("Lecture", "00000010")},
      // the other traps
      unless(program_machine() != Machine::Arm64, kNoDivisionTrap,
             {"IntegerDivisionByZero", {"ea", "0"}, "EDivByZero", false, "Division par z\xE9ro."}),
      unless(x86(), kNoFloatTrap,
             {"FloatDivisionByZero", {"ead", "0"}, "EZeroDivide", false, "Division flottante par z\xE9ro."}),
      unless(x86(), kNoFloatTrap, {"FloatOverflow", {"ead", "1"}, "EOverflow", false, kOverflowMessage}),
      unless(x86(), kNoFloatTrap, {"FloatUnderflow", {"ead", "2"}, "EUnderflow", false, "Soupassement flottant."}),
      unless(x86(), kNoFloatTrap, {"FloatInvalidOperation", {"ead", "3"}, kInvalidOp, false, kInvalidOpMessage}),
      {"IllegalInstruction", {"rsb"}, "EIllegalInstruction", false, "Instruction ill\xE9gale."},
      unless(x86(), "hlt is an x86 instruction",
             {"PrivilegedInstruction", {"rsa"}, "EPrivilege", false, "Instruction privil\xE9gi\xE9" "e."}),
      unless(program_machine() == Machine::X86, "into exists in 32-bit x86 code only",
             {"IntegerOverflowTrap", {"stdeb"}, "EIntOverflow", false, "D\xE9" "bordement d'entier."}),
      // what dlopen meets in a library file cut short after the check
      unless(!windows(), "a POSIX rule", {"PagePastTheEndOfItsFile", {"stdea"}, kAccess, false, access("Lecture", "{A}")}),
      // the result line printed stays; the library faults in its own clean-up
      unless(!windows(), "Wine's loader catches a fault in a library's detach code and goes on",
             {"FaultWhileUnloading", {"titre"}, kAccess, false, access(write, "00000020"), nullptr, "titre\r\n"}),
  };
}

INSTANTIATE_TEST_SUITE_P(Library, Faults, testing::ValuesIn(faults()), row_name<FaultRow>);

// The report's place is the faulting instruction's offset in the library's
// file image: a few bytes into the export that faulted.
TEST(FaultPlace, OffsetOfTheInstructionInTheLibrary) {
  if (windows() || !launcher().empty()) GTEST_SKIP() << "this process loads the library to find the export";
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
  if (windows() || !launcher().empty()) GTEST_SKIP() << "preloads a library of this machine's into the program";
  const TempDir dir("fictcall_cut");
  const std::string copy = dir.path + "/libcut.so";
  ASSERT_TRUE(copy_file(library_file(Lib::Fixture), copy));
  Dl_info loader{};  // the dynamic loader, which starts at AT_BASE
  ASSERT_NE(dladdr(reinterpret_cast<void *>(getauxval(AT_BASE)), &loader), 0);
  const Outcome got = run(Launch{{copy, "ea", "1"},
                                 {"LD_PRELOAD=" TRUNCATING_DLOPEN_PATH, "ASAN_OPTIONS=verify_asan_link_order=0"}});
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  EXPECT_TRUE(same_fault_report(got.out, kAccess, base_name(loader.dli_fname), access("{V}", "{A}")));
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
  EXPECT_TRUE(same_fault_report(got.out, kAccess, base_name(program()), access("Lecture", "00000010")));
  EXPECT_EQ(got.exit_code, 1);
}

// --- A library that misbehaves: it ends its caller, aborts, throws, or changes
// the process under the program when it loads --------------------------------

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
  const std::string module = row.in_program ? base_name(program()) : base_name(library_file(Lib::Misbehave));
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
  if (!windows() || program_machine() != Machine::X86_64) {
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

// --- Library paths ----------------------------------------------------------------

TEST(LibraryPath, NameWithoutSlashIsInTheCurrentDirectory) {
  const std::string lib = library_file(Lib::Fixture);
  const Outcome got = run(Launch{{base_name(lib), "ea", "7"}, {}, Sink::Pipe, dir_name(lib)});
  EXPECT_TRUE(same_output(got.out, "1007\r\n"));
}

TEST(LibraryPath, NameWithoutSlashIsNotSearchedFor) {
  if (windows()) GTEST_SKIP() << "Windows looks a bare name up along its search path: see BareNameOnThePath";
  const std::string lib = library_file(Lib::Fixture);
  const Outcome got =
      run(Launch{{base_name(lib), "ea", "7"}, {"LD_LIBRARY_PATH=" + dir_name(lib)}, Sink::Pipe, "/"});
  EXPECT_TRUE(same_report(got.out, kAccess, kAccessMessage));
  EXPECT_EQ(got.exit_code, 1);
}

TEST(LibraryPath, BareNameOnThePath) {
  if (!windows()) GTEST_SKIP() << "a Windows test";
  const std::string lib = library_file(Lib::Fixture);
  const Outcome got =
      run(Launch{{base_name(lib), "ea", "7"}, {"WINEPATH=" + windows_path(dir_name(lib))}, Sink::Pipe, "/"});
  EXPECT_TRUE(same_output(got.out, "1007\r\n"));
}

TEST(LibraryPath, LongPathUsedWhole) {
  if (windows()) GTEST_SKIP() << "the Windows build keeps the first 255 characters: see FirstCharactersUsed";
  const std::string lib = library_file(Lib::Fixture);
  std::string path = dir_name(lib);
  while (path.size() < 600) path += "/.";
  path += "/" + base_name(lib);
  const Outcome got = run(Launch{{path, "ea", "7"}});
  EXPECT_TRUE(same_output(got.out, "1007\r\n"));
}

// Windows: the path is held in 256 bytes, its first 255 characters used.
TEST(LibraryPath, FirstCharactersUsed) {
  if (!windows()) GTEST_SKIP() << "a Windows test";
  const TempDir dir("fictcall_path");
  const std::string folder = windows_path(dir.path) + "\\";
  const std::string dll = ".dll";
  ASSERT_LT(folder.size() + dll.size() + 1, 255u);
  // The names that make a path of exactly 255 and 256 characters.
  const std::string name255 = std::string(255 - folder.size() - dll.size(), 'f') + dll;
  const std::string name256 = std::string(256 - folder.size() - dll.size(), 'f') + dll;
  ASSERT_TRUE(copy_file(library_file(Lib::Fixture), dir.path + "/" + name255));
  ASSERT_TRUE(copy_file(library_file(Lib::Fixture), dir.path + "/" + name256));

  Outcome got = run(Launch{{folder + name255, "ea", "7"}});
  EXPECT_TRUE(same_output(got.out, "1007\r\n")) << "255 characters";
  got = run(Launch{{folder + name255 + "-past-the-buffer", "ea", "7"}});
  EXPECT_TRUE(same_output(got.out, "1007\r\n")) << "characters after the 255th";
  got = run(Launch{{folder + name256, "ea", "7"}});
  EXPECT_TRUE(same_report(got.out, kAccess, kAccessMessage)) << "256 characters";
}

TEST(LibraryPath, HighBytesInPath) {
  const TempDir dir("fictcall_path");
  // On Windows the path's bytes are the code page's, é and €; Wine's file
  // name holds them in UTF-8.
  const std::string link = dir.path + (windows() ? "/lib\xC3\xA9\xE2\x82\xAC.dll" : "/lib\xE9\x80\xFF.so");
  ASSERT_EQ(symlink(library_file(Lib::Fixture).c_str(), link.c_str()), 0);
  const Outcome got = run(Launch{{path_arg(link), "ea", "7"}, utf8_file_names()});
  EXPECT_TRUE(same_output(got.out, "1007\r\n"));
}

// --- Windows: the program's own split of its command line ---------------------

// A whole command line, argument 0 included. In it {P} is the program's path
// in quotes, {F} and {D} the fixture's and fictdev's paths, {T} a folder with
// blanks in its name that holds a copy of the fixture, "the fixture.dll",
// and {U} the folder that holds that one.
struct LineRow {
  std::string name;
  std::string line;
  std::string out;
  const char *report = nullptr;
  std::vector<std::string> env = {};
};

void PrintTo(const LineRow &row, std::ostream *os) { *os << row.name; }

LineRow line_ok(std::string name, std::string line, std::string out, std::vector<std::string> env = {}) {
  return LineRow{std::move(name), std::move(line), std::move(out), nullptr, std::move(env)};
}

LineRow line_fail(std::string name, std::string line, const char *kind, std::string message) {
  return LineRow{std::move(name), std::move(line), std::move(message), kind};
}

class CommandLine : public testing::TestWithParam<LineRow> {
 protected:
  static void SetUpTestSuite() {
    if (!windows()) return;
    folder_ = new TempDir("fictcall_blanks");
    const std::string blanks = folder_->path + "/dir with blanks";
    ASSERT_EQ(mkdir(blanks.c_str(), 0755), 0);
    ASSERT_TRUE(copy_file(library_file(Lib::Fixture), blanks + "/the fixture.dll"));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  static std::string expand(const std::string &line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '{' && i + 2 < line.size() && line[i + 2] == '}') {
        switch (line[i + 1]) {
          case 'P': out += "\"" + windows_path(program()) + "\""; i += 2; continue;
          case 'F': out += windows_argument(library(Lib::Fixture)); i += 2; continue;
          case 'D': out += windows_argument(library(Lib::Fictdev)); i += 2; continue;
          case 'T': out += windows_path(folder_->path + "/dir with blanks"); i += 2; continue;
          case 'U': out += windows_argument(windows_path(folder_->path)); i += 2; continue;
          default: break;
        }
      }
      out += line[i];
    }
    return out;
  }

  static TempDir *folder_;
};

TempDir *CommandLine::folder_ = nullptr;

TEST_P(CommandLine, OutputAndExitCode) {
  const LineRow &row = GetParam();
  if (!windows()) GTEST_SKIP() << "a Windows test";
  SKIP_WITHOUT_COMMA_LOCALE(row.env);
  const std::string line = expand(row.line);
  Launch launch{{}, row.env};
  launch.line = &line;
  const Outcome got = run(launch);
  ASSERT_EQ(got.signal, 0) << "ended by signal " << got.signal;
  EXPECT_TRUE(row.report ? same_report(got.out, row.report, row.out) : same_output(got.out, row.out))
      << "line: " << escaped(line);
  EXPECT_EQ(got.exit_code, row.report ? 1 : 0);
}

std::vector<LineRow> windows_lines() {
  std::string controls;
  for (char c = 0x01; c <= 0x20; ++c) controls += c;
  return {
      line_ok("Plain", "{P} {F} ea 7", "1007\r\n"),
      // argument 0 is the program's, whatever it says, and the report names
      // the program's own file
      line_ok("ProgramUnquoted", "fictcall {F} ea 7", "1007\r\n"),
      line_ok("ProgramQuotedWithBlanks", "\"C:\\some folder\\fict call.exe\" {F} ea 7", "1007\r\n"),
      line_fail("ReportNamesTheModuleNotArgumentZero", "other.exe {F} ea abc", kConvert, not_a_number("abc")),
      // separators: every byte from 0x01 to 0x20, and only those
      line_ok("TabsSeparate", "{P}\t{F}\tea\t7", "1007\r\n"),
      line_ok("EveryControlByteSeparates", "{P}" + controls + "{F}" + controls + "ea" + controls + "7" + controls,
              "1007\r\n"),
      line_ok("DeleteDoesNotSeparate", "{P} {F} ea\x7F 7", ""),
      line_ok("NoBreakSpaceDoesNotSeparate", "{P} {F} ea\xA0 7", ""),
      line_ok("TrailingSeparators", "{P} {F} sa 3 4 \t\r\n", "5034\r\n"),
      // quotes
      line_ok("QuotedCommand", "{P} {F} \"ea\" 7", "1007\r\n"),
      line_ok("QuoteInsideArgument", "{P} {F} e\"a\" 7", "1007\r\n"),
      line_ok("QuotedStretchesJoined", "{P} {F} \"e\"\"a\" 7", "1007\r\n"),
      line_ok("EmptyStretchInsideArgument", "{P} {F} e\"\"a 7", "1007\r\n"),
      line_ok("QuotedStretchKeepsBlanks", "{P} {F} stdsbstr \"  3\" \"4  \"", "stdsbstr(T:'  3',T:'4  ')\r\n"),
      line_fail("QuotedStretchKeepsControlBytes", "{P} {F} cneadstr \"\t7\"", kConvert, not_a_number("\t7")),
      line_ok("QuotedBlankJoinsWords", "{P} {F} e\" \"a 7", ""),
      line_ok("UnclosedQuoteRunsToTheEnd", "{P} {F} stdnebstr \"7   ", "stdnebstr(T:'7   ')\r\n"),
      // an empty quoted pair at the start of an argument is skipped
      line_ok("EmptyPairSkipped", "{P} {F} ea \"\" 7", "1007\r\n"),
      line_ok("EmptyPairAtStartOfArgument", "{P} {F} ea \"\"7", "1007\r\n"),
      line_ok("EmptyPairsRepeated", "{P} \"\"\"\"{F} \"\" \"\"\t\"\"ea \"\"\"\"7", "1007\r\n"),
      line_ok("EmptyPairBeforeText", "{P} {F} stdeadstr \"\"\" 1 \"", "stdeadstr(T:' 1 ')\r\n"),
      // the count stops at the first empty argument: an unclosed quote at the end
      line_ok("CountStopsAtEmptyArgument", "{P} {F} sa 3 \"", "5052\r\n"),
      line_ok("CountStopsAtTrailingPair", "{P} {F} sa 3 \"\"", "5052\r\n"),
      line_ok("UnclosedQuoteWithText", "{P} {F} sa 3 \"4", "5034\r\n"),
      line_ok("NothingAfterTheProgram", "{P}", ""),
      line_ok("OnlySeparatorsAndPairs", "{P} \t\"\" \"\"", ""),
      line_ok("EmptyCommandLine", "", ""),
      // library paths with blanks
      line_ok("QuotedPathWithBlanks", "{P} \"{T}\\the fixture.dll\" ea 7", "1007\r\n"),
      line_ok("PartlyQuotedPathWithBlanks", "{P} {U}\\dir\" with \"blanks\\the\" \"fixture.dll ea 7", "1007\r\n"),
      line_fail("UnquotedPathWithBlanksSplits", "{P} {T}\\the fixture.dll ea 7", kConvert, not_a_number("blanks\\the")),
      line_ok("FictdevEveryArgumentQuoted", "{P} \"{D}\" \"stdsa\" \"100\" \"0\"", "500\r\n"),
      // the code page's bytes, and the locale's separator
      line_fail("HighBytes", "{P} {F} nea \x80\xE9\xFF", kConvert, not_a_number("\x80\xE9\xFF")),
      line_ok("CommaSeparator", "{P} {D} sad \"0\" 2,0", "2,20000000000000018\r\n", kComma),
  };
}

INSTANTIATE_TEST_SUITE_P(Windows, CommandLine, testing::ValuesIn(windows_lines()), row_name<LineRow>);

// --- Another build: the same bytes as the native one ---------------------------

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
    native.native = true;
    Launch win{{library(row.lib)}, row.env};
    win.args.insert(win.args.end(), args.begin(), args.end());
    const Outcome expected = run(native);
    const Outcome got = run(win);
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
