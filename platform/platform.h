// What the programs need from the operating system. One source file per
// system implements it; the rest of a program never names a system call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The command line after the program name: library path, command and two
// numbers. The count stops at the first empty argument and never exceeds 4;
// absent arguments are empty texts.
struct CommandLine {
  int count;
  const char *arg[4];
};

// Prepares the process (signals, the state of standard output) and returns
// its arguments. argc and argv are main's; a system with its own command-line
// interface may ignore them.
CommandLine start(int argc, char **argv);

// The decimal separator of the locale the system selects for the user; '.'
// when it cannot be read or is longer than one byte.
char decimal_separator();

// A failed write to standard output. 'runtime' codes are the I/O codes the
// exerciser has messages for (2 file not found, 3 bad name, 4 too many open
// files, 5 access denied, 101 disk full, 105 output cannot be opened, ...);
// any other failure carries the system's own error number.
struct IoError {
  int code;
  bool runtime;
};

bool output_is_console();

// Writes all n bytes to standard output, or fills *error and returns false.
bool write_output(const char *data, size_t n, IoError *error);

// Writes a line of text to standard error, for a person: nothing if it
// cannot be written.
void write_note(const char *text);

// The running program's file name without its directory, whole.
const char *program_name();

// Where a code address lies: the file name, without its directory, of the
// module (program or library) whose image holds it, and the offset from the
// start of that image. An address in no module is given as itself, under the
// program's name. Safe to call from a fault handler.
struct CodePlace {
  const char *module;
  uint32_t offset;
};
CodePlace describe(uintptr_t address);
// Whether the address lies in the image of a module; safe where describe is.
bool in_module(uintptr_t address);

// Ends the process at once with the exit code: no exit handlers, and no
// library's own clean-up code is run.
[[noreturn]] void end_process(int code);

// Run-time binding. A null Library is a load that failed; resolve() on it
// finds nothing.
using Library = void *;
using Proc = void (*)();

Library load_library(const char *path);
// Why the last load_library that found no library failed, on one line.
const char *load_error();
Proc resolve(Library library, const char *name);
// The whole path of the file a loaded library was mapped from, which the
// system may have found elsewhere than the path given to load_library; the
// text lasts until the next call.
const char *library_file(Library library);
void unload_library(Library library);

}  // namespace platform
