#include "textconv.h"

#include <charconv>
#include <cstring>

#include "numeric/numeric.h"

namespace textconv {
namespace {

const char *skip_blanks(const char *p) {
  while (*p == ' ') ++p;
  return p;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// The '&' radix forms, accumulated modulo 2^64; p points at the '&' and at
// least one character follows it.
uint64_t read_radix(const char *p) {
  unsigned radix = 8;
  ++p;
  switch (*p) {
    case 'B': case 'b': radix = 2; ++p; break;
    case 'H': case 'h': radix = 16; ++p; break;
    case 'O': case 'o': radix = 8; ++p; break;
    default: break;
  }
  uint64_t value = 0;
  for (int d; (d = digit_value(*p)) < static_cast<int>(radix); ++p)
    value = value * radix + static_cast<unsigned>(d);
  return value;
}

bool is_radix_form(const char *p) { return p[0] == '&' && p[1] != '\0'; }

}  // namespace

int32_t text_to_int(const char *text) {
  const char *p = skip_blanks(text ? text : "");
  if (is_radix_form(p)) return static_cast<int32_t>(static_cast<uint32_t>(read_radix(p)));
  while (is_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    if (magnitude > 0xFFFFFFFFu) magnitude = 0x100000000u;  // clamps below; stays small
  }
  uint32_t u = magnitude > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(magnitude);
  if (negative) u = 0u - u;
  return static_cast<int32_t>(u);
}

double text_to_double(const char *text) {
  const char *p = skip_blanks(text ? text : "");
  if (is_radix_form(p)) return static_cast<double>(static_cast<int64_t>(read_radix(p)));
  // First cut: hand the rest to from_chars after the d -> e replacement.
  char buf[512];
  size_t n = 0;
  while (is_space(*p)) ++p;
  for (; *p && n + 1 < sizeof buf; ++p) buf[n++] = *p == 'd' ? 'e' : *p == 'D' ? 'E' : *p;
  buf[n] = '\0';
  const char *q = buf;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  double value = 0;
  std::from_chars(q, buf + n, value);
  return negative ? -value : value;
}

size_t int_to_text(int32_t n, char *out) {
  const auto res = std::to_chars(out, out + kIntTextSize - 1, n);
  *res.ptr = '\0';
  return static_cast<size_t>(res.ptr - out);
}

size_t double_to_text(double x, char *out) {
  const auto res = std::to_chars(out, out + kDoubleTextSize - 1, x, std::chars_format::general, 16);
  *res.ptr = '\0';
  return static_cast<size_t>(res.ptr - out);
}

}  // namespace textconv
