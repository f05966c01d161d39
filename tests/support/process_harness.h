// The process tests' harness: programs run natively or emulated, their output bytes and matchers.
//
// A program is started on this machine, under Wine or under qemu, with its exact command line and
// environment; its standard output bytes, exit code and signal come back.
//
// The build under test starts its programs through FICTDEV_LAUNCHER (its emulator: the Wine or
// qemu runner), empty for this machine's own build. A program whose file name ends in .exe is a
// Windows one: it is started through FICTDEV_EXACT_LAUNCHER, which gives it a command line
// written here byte for byte, as the Windows program splits it itself, and this machine's paths
// are given to it in Windows form.
//
// Placeholders, in command lines, expected texts and patterns, are names in braces, {program};
// a brace followed by anything else is text.
//
// A process test is a GoogleTest program of the native build (fictdev_process_test in
// tests/CMakeLists.txt); a cross build runs it with its own programs named in the environment
// (fictdev_native_process_test).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "exporttable.h"

namespace harness {

// An environment variable's value, or built_in when it is unset or empty.
std::string setting(const char *variable, const char *built_in);

std::string base_name(const std::string &path);
std::string dir_name(const std::string &path);

// A path of this machine as a Windows program under Wine names it: under Z:,
// and with the UTF-8 of the file names (é, €) as the bytes of the code page,
// Windows-1252.
std::string windows_path(const std::string &path);

// An argument on a Windows command line: quoted when it holds a separator or
// is empty (which the program then skips). A quote cannot be passed.
std::string windows_argument(const std::string &arg);

// Where the child's standard output goes.
enum class Sink { Pipe, File, DevFull, Closed, NoReader, Terminal };

struct Launch {
  std::vector<std::string> args;   // after the program name
  std::vector<std::string> env = {};  // added to ours, whose locale variables are dropped
  Sink sink = Sink::Pipe;
  std::string cwd = {};
  // Windows: the whole command line, argument 0 included, in place of one
  // made from args.
  std::optional<std::string> line = {};
  // Standard error read into Outcome::err; otherwise it is the test's own.
  bool capture_err = false;
};

struct Outcome {
  std::string out, err;
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
};

// A program and how this machine starts it.
class Program {
 public:
  // The build under test's program at path, started through its launcher.
  static Program of_build(std::string path);
  // A program of this machine, started directly.
  static Program native(std::string path);

  const std::string &path() const { return path_; }
  bool windows() const { return windows_; }
  // Started through an emulator.
  bool emulated() const { return !launcher_.empty(); }
  // The processor its file is built for.
  exporttable::Machine machine() const;
  // A path of this machine as the program takes it.
  std::string path_arg(const std::string &path) const { return windows_ ? windows_path(path) : path; }
  // Another copy of the program, started the same way.
  Program at(std::string path) const;

 private:
  std::string path_;
  std::vector<std::string> launcher_;
  std::string exact_launcher_;
  bool windows_ = false;

  friend Outcome run(const Program &program, const Launch &launch);
};

Outcome run(const Program &program, const Launch &launch);

// Wine reads file names in the locale's character set: without a locale,
// ASCII, so a name with é needs a UTF-8 one. What a run that names such a
// file adds to its environment.
std::vector<std::string> utf8_file_names(const Program &program);

// A directory made for one test, removed with what it holds.
struct TempDir {
  std::string path;
  explicit TempDir(const char *stem);
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
};

bool copy_file(const std::string &from, const std::string &to);
bool write_file(const std::string &path, const std::string &bytes);
std::string read_file(const std::string &path);

// The name of the placeholder that starts at text[at], or "" when none does.
std::string placeholder_at(const std::string &text, size_t at);

// text with each placeholder replaced by its value; one without a value is
// the test's error.
std::string expand(const std::string &text, const std::map<std::string, std::string> &values);

// Bytes as a test's message shows them: ASCII as it is, the rest as \xNN,
// the middle of a long text left out.
std::string escaped(const std::string &s);

testing::AssertionResult same_output(const std::string &actual, const std::string &expected);

// A failure report in which some digits vary from run to run. In message,
// {instruction} stands for the faulting instruction's address and {address}
// for an address accessed: 8 uppercase hexadecimal digits when the value fits
// in 32 bits, 16 otherwise; {verb} for either verb.
// The place in the first line, 8 digits, is the instruction's offset in its
// module, so that the instruction's address minus the place is a module's
// start, on a page boundary.
testing::AssertionResult same_fault_report(const std::string &actual, const std::string &kind,
                                           const std::string &module, const std::string &message);

// The eight digits of the place in a report's first line.
std::string place_of(const std::string &out);

}  // namespace harness
