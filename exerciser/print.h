// The exerciser's output: results printed by kind, and the failure report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fault.h"
#include "platform.h"

namespace print {

// Standard output as the program writes it: at once when it is a console,
// otherwise through a 128-byte buffer written when full and by flush(). A
// failed write is kept: nothing more is written until reset().
class Output {
 public:
  void put(const char *data, size_t n);
  void put(const char *text);

  // True, with the first error, once a write has failed.
  bool failed(platform::IoError *error) const;
  // Writes what is buffered; false, with the first error, once a write has failed.
  bool flush(platform::IoError *error);
  // Marks the end of a line: what is buffered up to here is printed.
  void line_done() { complete_ = used_; }
  // Drops what is buffered of a line not yet done and forgets a failed write.
  void reset();

 private:
  enum class Mode : uint8_t { Unknown, Console, Buffered };
  static constexpr size_t kBufferSize = 128;

  bool write_through(const char *data, size_t n);

  Mode mode_ = Mode::Unknown;
  bool failed_ = false;
  platform::IoError error_ = {};
  size_t used_ = 0;
  size_t complete_ = 0;  // the buffered bytes of lines done
  char buffer_[kBufferSize] = {};
};

// The decimal separator of the user's locale, read on first use: reading it
// loads locale data, which costs more than all the rest of a run, so it is
// asked for only where it can change the bytes.
class Separator {
 public:
  Separator() = default;
  explicit Separator(char known) : separator_(known) {}
  char get() {
    if (separator_ == 0) separator_ = platform::decimal_separator();
    return separator_;
  }

 private:
  char separator_ = 0;
};

// A result: an integer as the low 16 bits of its 32, unsigned; a text as its
// bytes (a null pointer as nothing); a real in the general 18-digit form.
void integer(Output &out, int32_t result);
void text(Output &out, const char *result);
void real(Output &out, double result, Separator &separator);
void line_end(Output &out);

enum class FailureKind : uint8_t {
  ConvertError,
  Overflow,
  InvalidOp,
  AccessViolation,
  InOutError,
  // the hardware's
  DivByZero,
  IntOverflow,
  ZeroDivide,
  Underflow,
  Privilege,
  IllegalInstruction,
  // a call into the library that did not return
  ProcessExit,
  ThreadExit,
  AbnormalTermination,
  CppException,
  ExternalException,
};

// An access violation's message: the instruction, the address it read or
// wrote, and which. A missing binding is a read of address 0 by a call to it.
struct Access {
  uintptr_t instruction;
  uintptr_t address;
  bool write;
};

struct Failure {
  FailureKind kind;
  uintptr_t place;       // a code address: of the site that failed, or the faulting instruction
  const char *argument;  // ConvertError: the argument as typed
  platform::IoError io;  // InOutError
  Access access = {};    // AccessViolation
  uint32_t code = 0;     // ExternalException: the system's exception code
};

// A fault as the report shows it, in the place of the faulting instruction.
Failure from_fault(const platform::Fault &fault);

// A call that ended without returning, in the place of the export called.
Failure from_call_end(platform::CallEnd end, uint32_t code, uintptr_t called);

// Writes the two-line report as far as standard output still takes it, after
// the lines already printed; a line not yet done is dropped. Safe in a fault
// handler: it writes with the plain system call and allocates nothing.
void report(Output &out, const Failure &failure);

}  // namespace print
