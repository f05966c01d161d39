// fictcall's output: the result by kind, and the failure report with its kind, module, place and message.
#include "print.h"

#include <charconv>
#include <cstring>

#include "fixedtext.h"
#include "realtext.h"

namespace print {

bool Output::write_through(const char *data, size_t n) {
  if (!platform::write_output(data, n, &error_)) failed_ = true;
  return !failed_;
}

void Output::put(const char *data, size_t n) {
  if (failed_) return;
  if (mode_ == Mode::Unknown) mode_ = platform::output_is_console() ? Mode::Console : Mode::Buffered;
  if (mode_ == Mode::Console) {
    write_through(data, n);
    return;
  }
  while (n > 0) {
    const size_t room = kBufferSize - used_;
    const size_t take = n < room ? n : room;
    // Copied by hand: a line is a few bytes, fewer than binding memcpy costs.
    for (size_t i = 0; i < take; ++i) buffer_[used_ + i] = data[i];
    used_ += take;
    data += take;
    n -= take;
    if (used_ == kBufferSize) {
      used_ = complete_ = 0;
      if (!write_through(buffer_, kBufferSize)) return;
    }
  }
}

void Output::put(const char *text) { put(text, std::strlen(text)); }

bool Output::failed(platform::IoError *error) const {
  if (failed_) *error = error_;
  return failed_;
}

bool Output::flush(platform::IoError *error) {
  if (!failed_ && used_ > 0) {
    const size_t n = used_;
    used_ = complete_ = 0;
    write_through(buffer_, n);
  }
  return !failed(error);
}

void Output::reset() {
  failed_ = false;
  used_ = complete_;
}

namespace {

void put_unsigned(Output &out, uint32_t n) {
  char digits[10];
  const auto res = std::to_chars(digits, digits + sizeof digits, n);
  out.put(digits, static_cast<size_t>(res.ptr - digits));
}

void put_hex(Output &out, uint64_t n, int digits) {
  char hex[16];
  for (int i = digits - 1; i >= 0; --i, n >>= 4) hex[i] = "0123456789ABCDEF"[n & 0xF];
  out.put(hex, static_cast<size_t>(digits));
}

// 8 digits when the address fits in 32 bits, 16 otherwise.
void put_address(Output &out, uintptr_t address) {
  put_hex(out, address, address > 0xFFFFFFFFu ? 16 : 8);
}

using platform::CallEnd;
using platform::FaultKind;

// What a kind reports of the system's: nothing (the program's own checks), a
// hardware fault, or a call that did not return.
enum class Source : uint8_t { Program, Fault, CallEnd };

// Each kind's name in the report, its message when that is a fixed text
// (empty where put_message builds it) and what of the system's it reports; in
// the order of FailureKind. The texts are held in the records, not pointed
// to: a table of pointers costs every run its relocations as it loads.
struct KindText {
  FailureKind kind;
  char name[24];
  char message[48];
  Source source;
  FaultKind fault;
  CallEnd end;
};

constexpr KindText kind_text(FailureKind kind, const char *name, const char *message, Source source,
                             FaultKind fault, CallEnd end) {
  KindText k{kind, {}, {}, source, fault, end};
  fixedtext::copy(k.name, name);
  fixedtext::copy(k.message, message);
  return k;
}
constexpr KindText program(FailureKind kind, const char *name, const char *message) {
  return kind_text(kind, name, message, Source::Program, {}, {});
}
constexpr KindText fault(FailureKind kind, const char *name, const char *message, FaultKind fault) {
  return kind_text(kind, name, message, Source::Fault, fault, {});
}
constexpr KindText call_end(FailureKind kind, const char *name, const char *message, CallEnd end) {
  return kind_text(kind, name, message, Source::CallEnd, {}, end);
}

// Overflow and InvalidOp are both the program's checks and the hardware's.
constexpr KindText kKinds[] = {
    program(FailureKind::ConvertError, "EConvertError", nullptr),
    fault(FailureKind::Overflow, "EOverflow", "D\xE9" "bordement flottant", FaultKind::Overflow),
    fault(FailureKind::InvalidOp, "EInvalidOp", "Op\xE9ration flottante incorrecte", FaultKind::InvalidOp),
    fault(FailureKind::AccessViolation, "EAccessViolation", nullptr, FaultKind::AccessViolation),
    program(FailureKind::InOutError, "EInOutError", nullptr),
    fault(FailureKind::DivByZero, "EDivByZero", "Division par z\xE9ro", FaultKind::DivByZero),
    fault(FailureKind::IntOverflow, "EIntOverflow", "D\xE9" "bordement d'entier", FaultKind::IntOverflow),
    fault(FailureKind::ZeroDivide, "EZeroDivide", "Division flottante par z\xE9ro", FaultKind::ZeroDivide),
    fault(FailureKind::Underflow, "EUnderflow", "Soupassement flottant", FaultKind::Underflow),
    fault(FailureKind::Privilege, "EPrivilege", "Instruction privil\xE9gi\xE9" "e", FaultKind::Privilege),
    fault(FailureKind::IllegalInstruction, "EIllegalInstruction", "Instruction ill\xE9gale",
          FaultKind::IllegalInstruction),
    call_end(FailureKind::ProcessExit, "EProcessExit", "Fin du processus demand\xE9" "e par la biblioth\xE8que",
             CallEnd::ProcessExit),
    call_end(FailureKind::ThreadExit, "EThreadExit", "Fin du thread demand\xE9" "e par la biblioth\xE8que",
             CallEnd::ThreadExit),
    call_end(FailureKind::AbnormalTermination, "EAbnormalTermination", "Arr\xEAt anormal du programme",
             CallEnd::Abort),
    call_end(FailureKind::CppException, "ECppException", "Exception C++ non intercept\xE9" "e",
             CallEnd::CppException),
    call_end(FailureKind::ExternalException, "EExternalException", nullptr, CallEnd::SystemException),
};

constexpr size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

// Every kind has its row in its place, and every fault and every call end is
// reported by one row.
constexpr bool kinds_consistent() {
  if (static_cast<size_t>(FailureKind::ExternalException) + 1 != kKindCount) return false;
  for (size_t i = 0; i < kKindCount; ++i)
    if (static_cast<size_t>(kKinds[i].kind) != i) return false;
  constexpr FaultKind kFaults[] = {FaultKind::AccessViolation, FaultKind::DivByZero,  FaultKind::IntOverflow,
                                   FaultKind::Privilege,       FaultKind::IllegalInstruction, FaultKind::ZeroDivide,
                                   FaultKind::Overflow,        FaultKind::Underflow,  FaultKind::InvalidOp};
  for (const FaultKind f : kFaults) {
    int rows = 0;
    for (const KindText &k : kKinds) rows += k.source == Source::Fault && k.fault == f ? 1 : 0;
    if (rows != 1) return false;
  }
  constexpr CallEnd kEnds[] = {CallEnd::ProcessExit, CallEnd::ThreadExit, CallEnd::Abort, CallEnd::CppException,
                               CallEnd::SystemException};
  for (const CallEnd e : kEnds) {
    int rows = 0;
    for (const KindText &k : kKinds) rows += k.source == Source::CallEnd && k.end == e ? 1 : 0;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(kinds_consistent(), "kKinds out of step with FailureKind, FaultKind or CallEnd");

const KindText &text_of(FailureKind kind) { return kKinds[static_cast<size_t>(kind)]; }

// The messages of the run-time I/O codes; 105 and the rest show their number.
const char *io_message(int code) {
  switch (code) {
    case 2: return "Fichier introuvable";
    case 3: return "Nom de fichier incorrect";
    case 4: return "Trop de fichiers ouverts";
    case 5: return "Acc\xE8s au fichier refus\xE9";
    case 100: return "Lecture au del\xE0 de la fin de fichier";
    case 101: return "Disque plein";
    case 106: return "Saisie num\xE9rique incorrecte";
    default: return nullptr;
  }
}

// Writes the message and returns its last byte (0 when empty).
char put_message(Output &out, const Failure &failure) {
  if (const char *fixed = text_of(failure.kind).message; fixed[0]) {
    out.put(fixed);
    return fixed[std::strlen(fixed) - 1];
  }
  switch (failure.kind) {
    case FailureKind::ConvertError:
      out.put("'");
      out.put(failure.argument);
      out.put("' n'est pas une valeur flottante correcte");
      return 'e';
    case FailureKind::AccessViolation:
      out.put("Violation d'acc\xE8s \xE0 l'adresse ");
      put_address(out, failure.access.instruction);
      out.put(failure.access.write ? ". \xC9" "criture de l'adresse " : ". Lecture de l'adresse ");
      put_address(out, failure.access.address);
      return '0';  // a digit
    case FailureKind::InOutError: {
      if (const char *known = failure.io.runtime ? io_message(failure.io.code) : nullptr) {
        out.put(known);
        return known[std::strlen(known) - 1];
      }
      const int code = failure.io.code;
      out.put(code < 0 ? "Erreur E/S -" : "Erreur E/S ");
      put_unsigned(out, code < 0 ? 0u - static_cast<uint32_t>(code) : static_cast<uint32_t>(code));
      return '0';
    }
    case FailureKind::ExternalException:
      out.put("Exception externe ");
      put_hex(out, failure.code, 8);
      return '0';
    default: return 0;
  }
}

}  // namespace

void integer(Output &out, int32_t result) { put_unsigned(out, static_cast<uint16_t>(static_cast<uint32_t>(result))); }

void text(Output &out, const char *result) {
  if (!result) return;
  // Measured here rather than by the C library, so that a text that points
  // nowhere faults in this program, which the report then names; and before
  // any of it is put, so that such a line prints nothing. Read as volatile,
  // or the compiler makes the loop a call to strlen.
  const volatile char *bytes = result;
  size_t n = 0;
  while (bytes[n] != '\0') ++n;
  out.put(result, n);
}

void real(Output &out, double result, Separator &separator) {
  char t[realtext::kRealTextSize];
  const size_t n = realtext::format_real(result, '.', t);
  // Only a text with a fraction shows the separator.
  for (size_t i = 0; i < n; ++i)
    if (t[i] == '.') {
      t[i] = separator.get();
      break;
    }
  size_t begin = 0, end = n;
  while (begin < end && static_cast<unsigned char>(t[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(t[end - 1]) <= 0x20) --end;
  out.put(t + begin, end - begin);
}

void line_end(Output &out) {
  out.put("\r\n", 2);
  out.line_done();
}

Failure from_fault(const platform::Fault &fault) {
  FailureKind kind = FailureKind::AccessViolation;
  for (const KindText &k : kKinds)
    if (k.source == Source::Fault && k.fault == fault.kind) kind = k.kind;
  return Failure{kind, fault.instruction, nullptr, {}, {fault.instruction, fault.address, fault.write}};
}

Failure from_call_end(CallEnd end, uint32_t code, uintptr_t called) {
  FailureKind kind = FailureKind::ProcessExit;
  for (const KindText &k : kKinds)
    if (k.source == Source::CallEnd && k.end == end) kind = k.kind;
  Failure failure{kind, called, nullptr, {}};
  failure.code = code;
  return failure;
}

void report(Output &out, const Failure &failure) {
  out.reset();
  // The report names the module in at most 63 bytes.
  const platform::CodePlace place = platform::describe(failure.place);
  size_t module_length = 0;
  while (module_length < 63 && place.module[module_length] != '\0') ++module_length;
  out.put("Exception ");
  out.put(text_of(failure.kind).name);
  out.put(" dans le module ");
  out.put(place.module, module_length);
  out.put(" \xE0 ");
  put_hex(out, place.offset, 8);
  out.put(".\n");
  const char last = put_message(out, failure);
  if (last != 0 && last != '.') out.put(".");
  out.put("\r\n");
  platform::IoError ignored;
  out.flush(&ignored);
}

}  // namespace print
