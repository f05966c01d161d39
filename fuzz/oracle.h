// Reference answers for the fuzz targets and the product check: the C
// library under the "C" locale, and exact integer arithmetic written apart
// from the code under test.
#pragma once

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace oracle {

inline locale_t c_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The C library's reading. Where it gives a subnormal or zero, the span it read
// is read again with std::from_chars, which is taken when it reads the same
// span: Debian 12's strtod rounds some subnormals wrongly, on the decimal and
// the hexadecimal forms alike (0x20000000000003p-1076, 2^-1023 + 0.75 units,
// gives 2^-1023). std::from_chars leaves a result that underflows to zero
// unread, and the C library's stands.
inline double c_strtod(const char *text) {
  char *end = nullptr;
  const double x = strtod_l(text, &end, c_locale());
  if (std::isnan(x) || std::fabs(x) >= DBL_MIN) return x;
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (hex) p += 2;
  double y;
  const auto read = std::from_chars(p, end, y, hex ? std::chars_format::hex : std::chars_format::general);
  if (read.ec != std::errc() || read.ptr != end) return x;
  return negative ? -y : y;
}

inline uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline double from_bits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// A double from the first eight bytes of a fuzz input, zeros past its end.
inline double double_from(const uint8_t *data, size_t size) {
  uint64_t b = 0;
  std::memcpy(&b, data, size < sizeof b ? size : sizeof b);
  return from_bits(b);
}

// The '&' radix forms read apart from the library: p is at the '&', a
// character follows; digits accumulate modulo 2^64.
inline uint64_t radix_form(const char *p) {
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 16;
  };
  uint64_t radix = 8;
  const char *q = p + 1;
  if (*q == 'B' || *q == 'b') radix = 2, ++q;
  else if (*q == 'H' || *q == 'h') radix = 16, ++q;
  else if (*q == 'O' || *q == 'o') ++q;
  uint64_t v = 0;
  for (; digit(*q) < static_cast<int>(radix); ++q) v = v * radix + static_cast<uint64_t>(digit(*q));
  return v;
}

// Same double, or both NaN.
inline bool same(double a, double b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }

inline std::string shown(const std::string &text) {
  std::string s;
  for (const char c : text.size() > 300 ? text.substr(0, 300) : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      s += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      s += hex;
    }
  }
  if (text.size() > 300) s += "... (" + std::to_string(text.size()) + " bytes)";
  return s;
}

inline std::string shown(double x) {
  char t[64];
  std::snprintf(t, sizeof t, "%.17g [%016llx]", x, static_cast<unsigned long long>(bits(x)));
  return t;
}

// A disagreement: said on standard error, then the fuzzer keeps the input.
[[noreturn]] inline void disagree(const char *what, const std::string &input, const std::string &got,
                                  const std::string &want) {
  std::fprintf(stderr, "\n%s\n  input: \"%s\"\n  got:   %s\n  want:  %s\n", what, shown(input).c_str(),
               got.c_str(), want.c_str());
  std::abort();
}

using u128 = unsigned __int128;

inline int bit_length(u128 v) {
  int n = 0;
  while (v) {
    v >>= 1;
    ++n;
  }
  return n;
}

// v / 2^s rounded to nearest, ties to even.
inline u128 round_shift(u128 v, int s) {
  if (s <= 0) return v;
  if (s >= 128) return 0;
  const u128 unit = u128{1} << s;
  const u128 q = v >> s, r = v & (unit - 1), half = unit >> 1;
  return r > half || (r == half && (q & 1)) ? q + 1 : q;
}

// |x| = m * 2^e with m an integer of at most 53 bits; x finite and nonzero.
inline void split(double x, uint64_t *m, int *e) {
  const uint64_t b = bits(x);
  const int biased = static_cast<int>((b >> 52) & 0x7FF);
  const uint64_t frac = b & ((uint64_t{1} << 52) - 1);
  *m = biased ? frac | (uint64_t{1} << 52) : frac;
  *e = (biased ? biased : 1) - 1075;
}

// a * b: the exact product rounded to a 64-bit significand (unbounded
// exponent), then to double with its subnormals and overflow.
inline double two_step_product(double a, double b) {
  const bool negative = std::signbit(a) != std::signbit(b);
  if (std::isnan(a) || std::isnan(b)) return std::nan("");
  if (std::isinf(a) || std::isinf(b)) {
    if (a == 0 || b == 0) return std::nan("");
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (a == 0 || b == 0) return negative ? -0.0 : 0.0;
  uint64_t ma, mb;
  int ea, eb;
  split(a, &ma, &ea);
  split(b, &mb, &eb);
  u128 p = u128{ma} * mb;
  int e = ea + eb;
  int length = bit_length(p);
  if (length > 64) {
    p = round_shift(p, length - 64);
    e += length - 64;
    length = bit_length(p);  // 65 when rounding carried out
  }
  const int top = e + length - 1;                  // exponent of the leading bit
  const int last = top - 52 > -1074 ? top - 52 : -1074;  // of the last bit a double keeps
  if (last > e) {
    p = round_shift(p, last - e);
    e = last;
  }
  const double magnitude = std::ldexp(static_cast<double>(static_cast<uint64_t>(p)), e);  // exact or infinite
  return negative ? -magnitude : magnitude;
}

#if defined(__x86_64__) || defined(__i386__)
#define ORACLE_HAS_X87 1
// a * b on the x87 unit with its precision field set to a 64-bit significand
// and round to nearest, stored to a double.
inline double x87_product(double a, double b) {
  unsigned short saved, mode;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  mode = static_cast<unsigned short>((saved & ~0x0F00u) | 0x0300u);
  __asm__ volatile("fldcw %0" : : "m"(mode));
  volatile long double la = a, lb = b;
  volatile long double p = la * lb;
  volatile double r = static_cast<double>(p);
  __asm__ volatile("fldcw %0" : : "m"(saved));
  return r;
}
#endif

}  // namespace oracle
