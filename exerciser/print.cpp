#include "print.h"

#include <charconv>
#include <cstring>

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
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    n -= take;
    if (used_ == kBufferSize) {
      used_ = 0;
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
    used_ = 0;
    write_through(buffer_, n);
  }
  return !failed(error);
}

void Output::reset() {
  failed_ = false;
  used_ = 0;
}

namespace {

void put_unsigned(Output &out, uint32_t n) {
  char digits[10];
  const auto res = std::to_chars(digits, digits + sizeof digits, n);
  out.put(digits, static_cast<size_t>(res.ptr - digits));
}

void put_hex8(Output &out, uint32_t n) {
  char hex[8];
  for (int i = 7; i >= 0; --i, n >>= 4) hex[i] = "0123456789ABCDEF"[n & 0xF];
  out.put(hex, sizeof hex);
}

const char *kind_name(FailureKind kind) {
  switch (kind) {
    case FailureKind::ConvertError: return "EConvertError";
    case FailureKind::Overflow: return "EOverflow";
    case FailureKind::InvalidOp: return "EInvalidOp";
    case FailureKind::AccessViolation: return "EAccessViolation";
    case FailureKind::InOutError: return "EInOutError";
  }
  return "";
}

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
  switch (failure.kind) {
    case FailureKind::ConvertError:
      out.put("'");
      out.put(failure.argument);
      out.put("' n'est pas une valeur flottante correcte");
      return 'e';
    case FailureKind::Overflow:
      out.put("D\xE9" "bordement flottant");
      return 't';
    case FailureKind::InvalidOp:
      out.put("Op\xE9ration flottante incorrecte");
      return 'e';
    case FailureKind::AccessViolation:
      out.put("Violation d'acc\xE8s \xE0 l'adresse 00000000. Lecture de l'adresse 00000000");
      return '0';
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
  }
  return 0;
}

}  // namespace

void integer(Output &out, int32_t result) { put_unsigned(out, static_cast<uint16_t>(static_cast<uint32_t>(result))); }

void text(Output &out, const char *result) {
  if (result) out.put(result);
}

void real(Output &out, double result, Separator &separator) {
  char t[realtext::kRealTextSize];
  const size_t n = realtext::format_real(result, '.', t);
  // Only a text with a fraction shows the separator.
  if (char *point = static_cast<char *>(std::memchr(t, '.', n))) *point = separator.get();
  size_t begin = 0, end = n;
  while (begin < end && static_cast<unsigned char>(t[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(t[end - 1]) <= 0x20) --end;
  out.put(t + begin, end - begin);
}

void line_end(Output &out) { out.put("\r\n", 2); }

void report(Output &out, const Failure &failure) {
  out.reset();
  // The report names the module in at most 63 bytes.
  const char *program = platform::program_name();
  size_t program_length = 0;
  while (program_length < 63 && program[program_length] != '\0') ++program_length;
  out.put("Exception ");
  out.put(kind_name(failure.kind));
  out.put(" dans le module ");
  out.put(program, program_length);
  out.put(" \xE0 ");
  put_hex8(out, platform::code_offset(failure.place));
  out.put(".\n");
  const char last = put_message(out, failure);
  if (last != 0 && last != '.') out.put(".");
  out.put("\r\n");
  platform::IoError ignored;
  out.flush(&ignored);
}

}  // namespace print
