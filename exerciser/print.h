// The exerciser's output: results printed by kind, and the failure report.
#pragma once

#include <cstddef>
#include <cstdint>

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
  // Drops what is buffered and forgets a failed write.
  void reset();

 private:
  enum class Mode : uint8_t { Unknown, Console, Buffered };
  static constexpr size_t kBufferSize = 128;

  bool write_through(const char *data, size_t n);

  Mode mode_ = Mode::Unknown;
  bool failed_ = false;
  platform::IoError error_ = {};
  size_t used_ = 0;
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

enum class FailureKind : uint8_t { ConvertError, Overflow, InvalidOp, AccessViolation, InOutError };

struct Failure {
  FailureKind kind;
  uintptr_t place;       // a code address of the site that failed
  const char *argument;  // ConvertError: the argument as typed
  platform::IoError io;  // InOutError
};

// Writes the two-line report as far as standard output still takes it,
// dropping any output not yet written.
void report(Output &out, const Failure &failure);

}  // namespace print
