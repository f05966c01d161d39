// How fictcheck writes numbers and texts in its findings, its table and its JSON.
#include "text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace check {
namespace {

template <typename T>
std::string shortest(T x) {
  // NaN is spelled here because to_chars may add a suffix that differs between standard libraries.
  if (std::isnan(x)) return std::signbit(x) ? "-nan" : "nan";
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, x);
  // to_chars writes no terminating null, so r.ptr marks the end.
  return std::string(buffer, r.ptr);
}

// Windows-1252's 0x80 to 0x9F; the five bytes it leaves undefined stand for
// the control characters of the same code, as Windows converts them.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void append_unit(std::string *out, unsigned unit) {
  static const char digits[] = "0123456789abcdef";
  *out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) *out += digits[(unit >> shift) & 0xF];
}

void append_code_point(std::string *out, char32_t c) {
  switch (c) {
    case '"': *out += "\\\""; return;
    case '\\': *out += "\\\\"; return;
    case '\n': *out += "\\n"; return;
    case '\r': *out += "\\r"; return;
    case '\t': *out += "\\t"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {
    *out += static_cast<char>(c);
  } else if (c < 0x10000) {
    append_unit(out, static_cast<unsigned>(c));
  } else {
    const char32_t v = c - 0x10000;
    append_unit(out, 0xD800 + static_cast<unsigned>(v >> 10));
    append_unit(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
  }
}

char32_t from_1252(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : byte; }

// The code points of valid UTF-8, or false: no overlong forms, surrogates or
// values beyond U+10FFFF.
bool decode_utf8(const std::string &bytes, std::u32string *out) {
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    size_t n = 0;
    // least is the smallest value that needs this sequence length; anything below it is overlong.
    char32_t c = 0, least = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      n = 1, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3, c = b & 0x07, least = 0x10000;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= bytes.size()) return false;
      const unsigned char t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // The bytes C0 AF decode to 0x2F, below least 0x80, and ED A0 80 to the surrogate 0xD800; both
    // are refused.
    if (n > 0 && (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))) return false;
    out->push_back(c);
    i += n + 1;
  }
  return true;
}

}  // namespace

std::string number(double x) { return shortest(x); }
std::string number(float x) { return shortest(x); }
std::string number(int32_t n) { return std::to_string(n); }

std::string quoted(const std::string &bytes) { return "\"" + bytes + "\""; }

std::string escaped(const std::string &bytes) {
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, byte E9 would be negative and print as FFFFFFE9 instead of E9.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == '\\') {
      out += "\\\\";
    } else if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

std::string json_string_1252(const std::string &bytes) {
  std::string out = "\"";
  for (const char c : bytes) append_code_point(&out, from_1252(static_cast<unsigned char>(c)));
  return out + "\"";
}

std::string json_string_path(const std::string &bytes) {
  std::u32string points;
  // One bad sequence sends the whole path to Windows-1252; points decoded before it are dropped,
  // so the two readings never mix.
  if (!decode_utf8(bytes, &points)) return json_string_1252(bytes);
  std::string out = "\"";
  for (const char32_t c : points) append_code_point(&out, c);
  return out + "\"";
}

}  // namespace check
