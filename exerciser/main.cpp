// fictcall LIBRARY COMMAND [NUMBER [NUMBER]]
//
// Loads LIBRARY, binds its exports by name, calls the one that COMMAND names
// with the numbers (or their texts) and prints the result on one line. Every
// failure ends the run with a two-line report and exit code 1.
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "commands.h"
#include "fault.h"
#include "numeric/numeric.h"
#include "platform.h"
#include "print.h"
#include "realtext.h"

namespace {

using commands::Arg;
using commands::Command;
using commands::Param;
using print::Failure;
using print::FailureKind;

struct Run {
  platform::CommandLine line;
  print::Separator separator;
  double first_number;
  double second_number;
  platform::Library library;
  print::Output out;
};

// The place a report shows for a failure: the failing site's own code.
template <typename F>
uintptr_t site(F *function) {
  return reinterpret_cast<uintptr_t>(function);
}

// A number text of digits, signs, blanks and exponent letters alone reads the
// same whatever the separator is: the locale need not be read for it. Tested
// by hand: the C library's strspn would cost a run its binding.
char separator_for(Run &run, const char *text) {
  for (; *text; ++text)
    if (!(*text >= '0' && *text <= '9') && *text != ' ' && *text != '+' && *text != '-' && *text != 'E' &&
        *text != 'e')
      return run.separator.get();
  return '.';
}

bool read_number(Run &run, const char *text, double *number, Failure *failure) {
  switch (realtext::parse_real(text, separator_for(run, text), number)) {
    case realtext::Parse::Ok: return true;
    case realtext::Parse::Rejected: *failure = {FailureKind::ConvertError, site(read_number), text, {}}; break;
    case realtext::Parse::Overflow: *failure = {FailureKind::Overflow, site(read_number), nullptr, {}}; break;
  }
  return false;
}

bool to_integer(double x, int32_t *out, Failure *failure) {
  if (numeric::round_to_int32(x, out)) return true;
  *failure = {FailureKind::InvalidOp, site(to_integer), nullptr, {}};
  return false;
}

// The largest double that rounds to FLT_MAX rather than to infinity is the
// one below the midpoint FLT_MAX + ulp/2 = 2^128 - 2^103 (a tie rounds up,
// to the even infinity). Magnitudes are compared by their bits, which order
// as the numbers do: the library may have changed how the hardware compares.
constexpr double kSingleOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
static_assert(kSingleOverflow == static_cast<double>(FLT_MAX) + 0x1p103, "midpoint above FLT_MAX");

bool to_single(double x, float *out, Failure *failure) {
  if ((numeric::bits_of(x) & ~numeric::kSignBit) >= numeric::bits_of(kSingleOverflow)) {
    *failure = {FailureKind::Overflow, site(to_single), nullptr, {}};
    return false;
  }
  // By bits: the library may have changed the hardware's rounding mode.
  *out = numeric::double_to_single(x);
  return true;
}

// Computes the parameters from the last to the first, as they are pushed: a
// two-number command rounds its fourth argument before its third.
bool compute_args(Run &run, const Command &command, Arg args[2], Failure *failure) {
  for (int i = 1; i >= 0; --i) {
    Arg &a = args[i];
    switch (command.params[i]) {
      case Param::None: break;
      case Param::I3:
        if (!to_integer(run.first_number, &a.integer, failure)) return false;
        break;
      case Param::I4:
        if (!to_integer(run.second_number, &a.integer, failure)) return false;
        break;
      case Param::R4: a.real = run.second_number; break;
      case Param::S4:
        if (!to_single(run.second_number, &a.single, failure)) return false;
        break;
      case Param::T3: a.text = run.line.arg[2]; break;
      case Param::T4: a.text = run.line.arg[3]; break;
    }
  }
  return true;
}

// The call and the printing of its result, which the library's text needs
// before any further call.
struct Call {
  Run *run;
  const Command *command;
  commands::Export fn;
  Arg args[2];
};

void call_and_print(void *data) {
  Call &call = *static_cast<Call *>(data);
  Run &run = *call.run;
  const commands::Value result = commands::call(*call.command, call.fn, call.args);
  switch (call.command->result) {
    case commands::Kind::Integer: print::integer(run.out, result.integer); break;
    case commands::Kind::Text: print::text(run.out, result.text); break;
    case commands::Kind::Real: print::real(run.out, result.real, run.separator); break;
  }
  print::line_end(run.out);
}

// The output a report from a handler goes to, and the export under way.
print::Output *fault_output = nullptr;
uintptr_t called_export = 0;

// A call that ended the process or its thread, aborted or threw fails the run
// like any failure, from wherever the system noticed.
[[noreturn]] void report_call_end(platform::CallEnd end, uint32_t code) {
  print::report(*fault_output, print::from_call_end(end, code, called_export));
  platform::end_process(1);
}

// A fault in the library, or in reading what it returned, fails the run like
// any failure, from the fault handler.
[[noreturn]] void report_fault(const platform::Fault &fault) {
  print::report(*fault_output, print::from_fault(fault));
  platform::end_process(1);
}

bool dispatch(Run &run, const Command &command, Failure *failure) {
  Call call{&run, &command, nullptr, {}};
  if (!compute_args(run, command, call.args, failure)) return false;
  // Only the export of the command that runs is looked up: all 72 names cost
  // a run more than loading the library does.
  call.fn = platform::resolve(run.library, command.name);
  if (!call.fn) {
    // Reported as the call through it faults: at address 0, reading it.
    *failure = {FailureKind::AccessViolation, site(dispatch), nullptr, {}, {0, 0, false}};
    return false;
  }
  called_export = site(call.fn);
  platform::run_watched(call_and_print, &call, report_call_end);
  platform::IoError error;
  if (run.out.failed(&error)) {
    *failure = {FailureKind::InOutError, site(dispatch), nullptr, error};
    return false;
  }
  return true;
}

bool finish_output(Run &run, Failure *failure) {
  platform::IoError error;
  if (run.out.flush(&error)) return true;
  *failure = {FailureKind::InOutError, site(finish_output), nullptr, error};
  return false;
}

// Notes for a person on standard error, where the run's output and exit code
// say nothing: they change neither.
constexpr char kUsage[] = "usage: fictcall LIBRARY COMMAND [NUMBER1 [NUMBER2]]";

void append(char *line, size_t size, const char *text) {
  const size_t used = std::strlen(line);
  size_t n = std::strlen(text);
  if (n > size - 1 - used) n = size - 1 - used;
  std::memcpy(line + used, text, n);
  line[used + n] = '\0';
}

void note_no_command(const char *text) {
  char line[512] = "fictcall: '";
  append(line, sizeof line, text);
  // Four of the names that fictcall binds have no command.
  append(line, sizeof line, commands::is_export(text) ? "' is an export but no command" : "' is no command");
  const Command *near[4];
  const size_t n = commands::nearest(text, near, 4);
  for (size_t i = 0; i < n; ++i) {
    append(line, sizeof line, i ? ", " : "; the nearest: ");
    append(line, sizeof line, near[i]->name);
  }
  append(line, sizeof line, " (man fictcall lists them all)");
  platform::write_note(line);
}

void note_not_loaded(const char *path) {
  char line[900] = "fictcall: cannot load ";
  append(line, sizeof line, *path ? path : "an empty path");
  append(line, sizeof line, ": ");
  append(line, sizeof line, platform::load_error());
  platform::write_note(line);
}

// --help and --version as the only argument: no library is named so.
bool answered_option(Run &run) {
  if (run.line.count != 1) return false;
  const char *arg = run.line.arg[0];
  if (std::strcmp(arg, "--version") == 0) {
    run.out.put("fictcall " FICTDEV_VERSION "\n");
  } else if (std::strcmp(arg, "--help") == 0) {
    run.out.put(kUsage);
    run.out.put("\nCalls the export COMMAND of the library LIBRARY with the numbers (11 and 22 when absent)\n"
                "and prints its result on one line. man fictcall lists the commands; fictcheck LIBRARY\n"
                "says whether a library loads and which of the interface's exports it has.\n");
  } else {
    return false;
  }
  return true;
}

bool run_program(Run &run, Failure *failure) {
  const platform::CommandLine &line = run.line;
  if (answered_option(run)) return finish_output(run, failure);
  if (line.count == 0) platform::write_note(kUsage);
  run.first_number = 11.0;
  run.second_number = 22.0;
  if (line.count >= 3 && !read_number(run, line.arg[2], &run.first_number, failure)) return false;
  if (line.count >= 4 && !read_number(run, line.arg[3], &run.second_number, failure)) return false;

  const Command *command = commands::find(line.arg[1]);
  // Before the library's start-up code can change the locale it is read from.
  if (command && command->result == commands::Kind::Real) run.separator.get();

  run.library = platform::load_library(line.arg[0]);
  // That code may have put a fault handler of its own in the place of ours.
  platform::catch_faults(report_fault);
  if (!command && line.count >= 2) note_no_command(line.arg[1]);
  if (command && !run.library) note_not_loaded(line.arg[0]);

  if (command && !dispatch(run, *command, failure)) return false;

  platform::unload_library(run.library);
  return finish_output(run, failure);
}

}  // namespace

int main(int argc, char **argv) {
  // Not on the stack: a thread's end unwinds main's frame before the report
  // of it is written.
  static Run run{};
  run.line = platform::start(argc, argv);
  fault_output = &run.out;
  platform::catch_faults(report_fault);
  Failure failure{};
  if (run_program(run, &failure)) return 0;
  print::report(run.out, failure);
  // Not by returning: the library's clean-up code would run.
  platform::end_process(1);
}
