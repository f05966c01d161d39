// The trace's three forms, written without the C library's locale-dependent number formatting.
#include "format.h"

#include <cmath>
#include <cstring>

#include "numeric/digits.h"

namespace tracer {
namespace {

// Windows-1252's 0x80 to 0x9F; 0 where the code page has no character.
constexpr uint16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Writes code points up to 0xFFFF in one, two or three bytes, which covers kHigh and the Latin-1
// range, the values append_text passes in. For example 0xE9 becomes C3 A9, and 0x20AC becomes E2
// 82 AC. A code point above 0xFFFF would need a fourth byte, which is not produced here.
void append_utf8(uint32_t c, Buffer *out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Fills the array from its end, since division yields the last digit first, then appends the used
// tail. The largest 64-bit value has 20 digits, so 24 bytes suffice.
void append_unsigned(uint64_t n, Buffer *out) {
  char b[24];
  int i = sizeof b;
  // The test comes after the first digit, so zero still prints as 0.
  do b[--i] = static_cast<char>('0' + n % 10); while ((n /= 10) != 0);
  out->append(b + i, sizeof b - static_cast<size_t>(i));
}

void append_signed(int64_t n, Buffer *out) {
  if (n < 0) *out += '-';
  // The negation is done in unsigned arithmetic, because negating the smallest int64_t as a signed
  // number would overflow.
  append_unsigned(n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n), out);
}

// n / 10^decimals with all its decimals.
void append_fixed(uint64_t n, int decimals, Buffer *out) {
  // The scale and frac bound decimals: 10^19 is the largest power of ten that fits in 64 bits.
  // With n = 1234567 and decimals = 3 the scale is 1000 and the output is 1234.567.
  uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  append_unsigned(n / scale, out);
  *out += '.';
  char frac[20];
  uint64_t rest = n % scale;
  // Writes every place from the right, so leading zeros of the fraction are kept: 5 with three
  // decimals gives 0.005.
  for (int i = decimals - 1; i >= 0; --i, rest /= 10) frac[i] = static_cast<char>('0' + rest % 10);
  out->append(frac, static_cast<size_t>(decimals));
}

void append_seconds(uint64_t ns, Buffer *out) { append_fixed(ns, 9, out); }
// Chrome's trace format counts time in microseconds; the three decimals keep the full nanosecond.
void append_micro(uint64_t ns, Buffer *out) { append_fixed(ns, 3, out); }

// A path or a system message: UTF-8 where it is valid UTF-8, else the code page's bytes.
bool valid_utf8(const char *s) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p;) {
    // The number of continuation bytes the lead byte announces; -1 marks a byte that cannot start
    // a sequence, such as a stray continuation byte.
    const int n = *p < 0x80 ? 0 : (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : (*p & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0) return false;
    ++p;
    // A sequence cut short by the end of the string fails here, since the terminating zero is not
    // a continuation byte, so p does not run past it.
    for (int i = 0; i < n; ++i, ++p)
      if ((*p & 0xC0) != 0x80) return false;
  }
  return true;
}

void append_system_text(const std::string &s, Buffer *out) {
  // The json form is used for the fallback even in a text trace, so both paths quote and escape
  // control characters in the same way.
  if (!valid_utf8(s.c_str())) {
    append_text(s.c_str(), true, out);
    return;
  }
  *out += '"';
  // Bytes from 0x80 up are copied as they stand, being already known to form UTF-8; only quotes,
  // backslashes and control characters need an escape.
  for (const char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (u < 0x20) {
      static const char hex[] = "0123456789abcdef";
      *out += "\\u00";
      *out += hex[u >> 4];
      *out += hex[u & 15];
    } else {
      *out += c;
    }
  }
  *out += '"';
}

void append_value(iface::Type type, const iface::Value &v, bool json, Buffer *out) {
  switch (type) {
    case iface::Type::Int32: append_signed(v.integer, out); break;
    case iface::Type::Double: append_double(v.real, json, out); break;
    default: append_text(v.text, json, out); break;
  }
}

// The table's parameter type picks the member of Arg to read, so it must be the one the export
// stored.
void append_arg(iface::Type type, const iface::Arg &a, bool json, Buffer *out) {
  switch (type) {
    case iface::Type::Int32: append_signed(a.integer, out); break;
    case iface::Type::Double: append_double(a.real, json, out); break;
    // Widening a float is exact, but the digits shown are those of the double: 0.1f prints as
    // 0.10000000149011612.
    case iface::Type::Float: append_double(static_cast<double>(a.single), json, out); break;
    default: append_text(a.text, json, out); break;
  }
}

void append_json_args(const Call &c, Buffer *out) {
  const iface::Entry &e = iface::kEntries[c.index];
  *out += '[';
  // The count comes from the table, not from the array: exports with fewer parameters fill the
  // remaining slots with a placeholder zero, which must not be shown.
  for (size_t i = 0; i < iface::param_count(e); ++i) {
    if (i) *out += ", ";
    append_arg(e.params[i].type, c.args[i], true, out);
  }
  *out += ']';
}

const char *family_name(iface::Family f) {
  switch (f) {
    case iface::Family::Plain: return "plain";
    case iface::Family::Std: return "std";
    case iface::Family::C: return "c";
    case iface::Family::StdReal: return "std real";
    case iface::Family::CReal: return "c real";
    case iface::Family::StdText: return "std text";
    case iface::Family::CText: return "c text";
    case iface::Family::Single: return "single";
  }
  // Reached only for a value outside the cases above; the event then gets an empty category.
  return "";
}

}  // namespace

// 17 significant digits read back to the same bits; a point or an exponent
// marks every one as a real number.
void append_double(double x, bool json, Buffer *out) {
  // JSON has no literal for NaN or the infinities, so there they become quoted strings.
  if (std::isnan(x)) {
    out->text(json ? "\"nan\"" : "nan");
    return;
  }
  if (std::isinf(x)) {
    if (json) *out += '"';
    out->text(x < 0 ? "-inf" : "inf");
    if (json) *out += '"';
    return;
  }
  // The sign is taken from the sign bit, not from x < 0, so negative zero keeps its minus; the
  // digits are then made from the absolute value.
  if (std::signbit(x)) *out += '-';
  char digits[20];
  int e10 = 0;
  const size_t n = numeric::significant_digits(std::fabs(x), 17, digits, &e10);
  // Decimal exponents from -4 to 16 are written in plain notation, the others with an exponent.
  // e10 is the power of ten of the first digit.
  if (e10 >= -4 && e10 < 17) {
    if (e10 < 0) {
      *out += "0.";
      // Digits 15 with e10 = -3 need two zeros after the point and give 0.0015.
      out->append(static_cast<size_t>(-e10 - 1), '0');
      out->append(digits, n);
    } else {
      const size_t whole = static_cast<size_t>(e10) + 1;
      // No digit falls behind the point: digits 15 with e10 = 3 have whole = 4, so two zeros are
      // added and .0 marks the number as real, giving 1500.0. With e10 = 0 the other branch gives
      // 1.5.
      if (n <= whole) {
        out->append(digits, n);
        out->append(whole - n, '0');
        *out += ".0";
      } else {
        out->append(digits, whole);
        *out += '.';
        out->append(digits + whole, n - whole);
      }
    }
    return;
  }
  *out += digits[0];
  if (n > 1) {
    *out += '.';
    out->append(digits + 1, n - 1);
  }
  out->text(e10 < 0 ? "e-" : "e+");
  // Pads the exponent to at least two digits, as in 1.5e-07.
  if (e10 > -10 && e10 < 10) *out += '0';
  append_unsigned(static_cast<uint64_t>(e10 < 0 ? -e10 : e10), out);
}

void append_text(const char *text, bool json, Buffer *out) {
  // A null pointer is written without quotes, which keeps it apart from a string that reads the
  // same.
  if (!text) {
    out->text(json ? "null" : "NULL");
    return;
  }
  static const char hex[] = "0123456789abcdef";
  *out += '"';
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    const unsigned u = *p;
    if (u == '"' || u == '\\') {
      *out += '\\';
      *out += static_cast<char>(u);
    } else if (u >= 0x20 && u < 0x7F) {
      *out += static_cast<char>(u);
    } else if (u >= 0xA0 || (u >= 0x80 && kHigh[u - 0x80] != 0)) {
      append_utf8(u >= 0xA0 ? u : kHigh[u - 0x80], out);
    } else if (json) {
      // A control character, or a byte the code page leaves undefined, as
      // the code point of the same number.
      *out += "\\u00";
      *out += hex[u >> 4];
      *out += hex[u & 15];
    } else {
      *out += "\\x";
      *out += hex[u >> 4];
      *out += hex[u & 15];
    }
  }
  *out += '"';
}

bool is_error(size_t index, const iface::Value &v, bool absent) {
  if (absent) return true;
  // The export's result type decides which member of v is valid and what its error answer looks
  // like. For text a null pointer, an empty string and "-777" all count.
  switch (iface::kEntries[index].result) {
    case iface::Type::Int32: return v.integer == -777;
    case iface::Type::Double: return v.real == -777.0;
    default: return !v.text || v.text[0] == '\0' || std::strcmp(v.text, "-777") == 0;
  }
}

void add(Stat *s, uint64_t dur_ns, bool error) {
  // min_ns starts at zero, so the first call has to set it whatever its duration; this test must
  // therefore run before calls is incremented.
  if (s->calls == 0 || dur_ns < s->min_ns) s->min_ns = dur_ns;
  if (dur_ns > s->max_ns) s->max_ns = dur_ns;
  s->total_ns += dur_ns;
  ++s->calls;
  s->errors += error ? 1 : 0;
}

// Must be written before any record. The Chrome form opens the array that summary closes, and ends
// without a comma or newline because each later event brings its own leading ",\n".
void header(Format f, const Header &h, Buffer *out) {
  switch (f) {
    case Format::Text:
      *out += "# fictrace 1: library ";
      append_system_text(h.library, out);
      *out += ", pid ";
      append_unsigned(h.pid, out);
      *out += ", start ";
      *out += h.start;
      *out += '\n';
      if (!h.absent.empty()) {
        *out += "# absent:";
        for (const std::string &name : h.absent) *out += ' ', *out += name;
        *out += '\n';
      }
      if (!h.error.empty()) {
        *out += "# error: ";
        append_system_text(h.error, out);
        *out += '\n';
      }
      return;
    case Format::Json:
    case Format::Chrome:
      if (f == Format::Chrome) {
        *out += "[\n{\"name\": \"process_name\", \"ph\": \"M\", \"pid\": ";
        append_unsigned(h.pid, out);
        *out += ", \"tid\": 0, \"args\": {\"name\": \"fictrace\", ";
      } else {
        *out += '{';
      }
      *out += "\"fictrace\": 1, \"library\": ";
      append_system_text(h.library, out);
      *out += ", \"pid\": ";
      append_unsigned(h.pid, out);
      *out += ", \"start\": \"";
      *out += h.start;
      *out += "\", \"absent\": [";
      for (size_t i = 0; i < h.absent.size(); ++i) {
        if (i) *out += ", ";
        *out += '"';
        *out += h.absent[i];
        *out += '"';
      }
      *out += ']';
      if (!h.error.empty()) {
        *out += ", \"error\": ";
        append_system_text(h.error, out);
      }
      // Chrome has two objects to close, args and the event; a JSON line has one.
      out->text(f == Format::Chrome ? "}}" : "}\n");
      return;
  }
}

void record(Format f, const Call &c, uint64_t pid, Buffer *out) {
  const iface::Entry &e = iface::kEntries[c.index];
  switch (f) {
    case Format::Text:
      *out += '#';
      append_unsigned(c.seq, out);
      *out += ' ';
      // Whole microseconds shown as seconds with six decimals, cut rather than rounded: 1234567890
      // ns gives 1.234567.
      append_fixed(c.start_ns / 1000, 6, out);
      *out += " [";
      append_unsigned(c.tid, out);
      *out += "] ";
      out->text(e.name);
      *out += '(';
      for (size_t i = 0; i < iface::param_count(e); ++i) {
        if (i) *out += ", ";
        append_arg(e.params[i].type, c.args[i], false, out);
      }
      *out += ") = ";
      append_value(e.result, c.ret, false, out);
      if (c.absent) *out += " (absent)";
      *out += " <";
      // Tenths of a microsecond, also cut: 1234 ns becomes 12 and prints as 1.2us.
      append_fixed(c.dur_ns / 100, 1, out);
      *out += "us>\n";
      return;
    case Format::Json:
      *out += "{\"seq\": ";
      append_unsigned(c.seq, out);
      *out += ", \"t\": ";
      append_seconds(c.start_ns, out);
      *out += ", \"dur\": ";
      append_seconds(c.dur_ns, out);
      *out += ", \"tid\": ";
      append_unsigned(c.tid, out);
      *out += ", \"fn\": \"";
      out->text(e.name);
      *out += "\", \"args\": ";
      append_json_args(c, out);
      *out += ", \"ret\": ";
      append_value(e.result, c.ret, true, out);
      if (c.absent) *out += ", \"absent\": true";
      *out += "}\n";
      return;
    case Format::Chrome:
      *out += ",\n{\"name\": \"";
      out->text(e.name);
      *out += "\", \"cat\": \"";
      // The family becomes the event's category, by which a trace viewer can filter.
      out->text(family_name(e.family));
      *out += "\", \"ph\": \"X\", \"ts\": ";
      append_micro(c.start_ns, out);
      *out += ", \"dur\": ";
      append_micro(c.dur_ns, out);
      *out += ", \"pid\": ";
      append_unsigned(pid, out);
      *out += ", \"tid\": ";
      append_unsigned(c.tid, out);
      *out += ", \"args\": {\"seq\": ";
      append_unsigned(c.seq, out);
      *out += ", \"args\": ";
      append_json_args(c, out);
      *out += ", \"ret\": ";
      append_value(e.result, c.ret, true, out);
      if (c.absent) *out += ", \"absent\": true";
      *out += "}}";
      return;
  }
}

void finding(Format f, const Finding &g, uint64_t pid, Buffer *out) {
  const char *side = g.host ? "host" : "library";
  if (f == Format::Text) {
    *out += "# finding at #";
    append_unsigned(g.seq, out);
    *out += ' ';
    out->text(iface::kEntries[g.index].name);
    *out += " (";
    out->text(side);
    *out += "): ";
    *out += g.text;
    *out += '\n';
    return;
  }
  // JSON and Chrome share the object written below; Chrome only wraps it as the args of an instant
  // event, hence the extra brace at the end.
  if (f == Format::Chrome) {
    *out += ",\n{\"name\": \"finding\", \"cat\": \"finding\", \"ph\": \"i\", \"s\": \"t\", \"ts\": ";
    append_micro(g.start_ns, out);
    *out += ", \"pid\": ";
    append_unsigned(pid, out);
    *out += ", \"tid\": ";
    append_unsigned(g.tid, out);
    *out += ", \"args\": ";
  }
  *out += "{\"finding\": ";
  append_system_text(g.text, out);
  *out += ", \"fn\": \"";
  out->text(iface::kEntries[g.index].name);
  *out += "\", \"side\": \"";
  out->text(side);
  *out += "\", \"seq\": ";
  append_unsigned(g.seq, out);
  out->text(f == Format::Chrome ? "}}" : "}\n");
}

// Must come last, as it closes the Chrome array. JSON and Chrome nest the findings under their
// export, while text lists them after the table.
void summary(Format f, const Stat (&stats)[iface::kEntryCount], uint64_t pid, Buffer *out,
             const std::vector<Finding> &findings) {
  if (f == Format::Text) *out += "# summary: export calls errors min mean max\n";
  if (f == Format::Json) *out += "{\"summary\": {";
  if (f == Format::Chrome) {
    *out += ",\n{\"name\": \"fictrace_summary\", \"ph\": \"M\", \"pid\": ";
    append_unsigned(pid, out);
    *out += ", \"tid\": 0, \"args\": {";
  }
  bool first = true;
  for (size_t i = 0; i < iface::kEntryCount; ++i) {
    const Stat &s = stats[i];
    // Exports without calls are left out, which also keeps the mean from dividing by zero.
    if (s.calls == 0) continue;
    const uint64_t mean = s.total_ns / s.calls;
    if (f == Format::Text) {
      *out += "# ";
      out->text(iface::kEntries[i].name);
      *out += ' ';
      append_unsigned(s.calls, out);
      *out += ' ';
      append_unsigned(s.errors, out);
      for (const uint64_t ns : {s.min_ns, mean, s.max_ns}) {
        *out += ' ';
        append_fixed(ns / 100, 1, out);
        *out += "us";
      }
      *out += '\n';
      continue;
    }
    // The comma depends on what was written, not on i, since the exports before this one may have
    // been skipped.
    if (!first) *out += ", ";
    first = false;
    *out += '"';
    out->text(iface::kEntries[i].name);
    *out += "\": {\"calls\": ";
    append_unsigned(s.calls, out);
    *out += ", \"errors\": ";
    append_unsigned(s.errors, out);
    const char *const keys[] = {", \"min\": ", ", \"mean\": ", ", \"max\": "};
    const uint64_t values[] = {s.min_ns, mean, s.max_ns};
    for (int k = 0; k < 3; ++k) {
      out->text(keys[k]);
      append_seconds(values[k], out);
    }
    bool found = false;
    for (const Finding &g : findings) {
      if (g.index != i) continue;
      // The first match opens the findings array and later ones add a comma, so an export without
      // findings gets no such key.
      out->text(found ? ", " : ", \"findings\": [");
      found = true;
      append_system_text(g.text, out);
    }
    if (found) *out += ']';
    *out += '}';
  }
  if (f == Format::Text) {
    for (const Finding &g : findings) {
      *out += "# finding: ";
      out->text(iface::kEntries[g.index].name);
      *out += " (";
      out->text(g.host ? "host" : "library");
      *out += "): ";
      *out += g.text;
      *out += '\n';
    }
  }
  if (f == Format::Json) *out += "}}\n";
  // Closes args and the event, then the array opened by header.
  if (f == Format::Chrome) *out += "}}\n]\n";
}

}  // namespace tracer
