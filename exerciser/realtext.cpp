// fictcall's real numbers: parse_real for the command line and format_real for the output.
#include "realtext.h"

#include <charconv>
#include <cstdint>

#include "numeric/digits.h"
#include "numeric/numeric.h"

namespace realtext {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The magnitude's bits: a library may have set flush-to-zero or
// denormals-are-zero, under which the hardware compares a subnormal as zero.
uint64_t magnitude_bits(double x) { return numeric::bits_of(x) & ~numeric::kSignBit; }

// Exponent digits are taken only while the exponent read so far is below
// this; a digit left over is trailing text.
constexpr int64_t kExponentLimit = 500;

}  // namespace

Parse parse_real(const char *text, char separator, double *out) {
  const char *p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  const char *int_begin = p;
  p = numeric::skip_digits(p);
  const char *int_end = p;
  const char *frac_begin = p, *frac_end = p;
  bool has_separator = false;
  if (*p == separator) {
    has_separator = true;
    frac_begin = ++p;
    p = numeric::skip_digits(p);
    frac_end = p;
  }
  if (int_begin == int_end && !has_separator) return Parse::Rejected;

  int64_t exponent = 0;
  if (*p == 'E' || *p == 'e') {
    ++p;
    bool exponent_negative = false;
    if (*p == '+' || *p == '-') exponent_negative = *p++ == '-';
    while (is_digit(*p) && exponent < kExponentLimit) exponent = exponent * 10 + (*p++ - '0');
    if (exponent_negative) exponent = -exponent;
  }
  while (*p == ' ') ++p;
  if (*p != '\0') return Parse::Rejected;

  const double value = numeric::decimal_to_double(negative, int_begin, int_end, frac_begin, frac_end, exponent);
  if (magnitude_bits(value) == numeric::kInfBits) return Parse::Overflow;
  *out = value;
  return Parse::Ok;
}

size_t format_real(double x, char separator, char *out) {
  char *o = out;
  auto put = [&o](const char *s) {
    while (*s) *o++ = *s++;
  };
  const uint64_t magnitude = magnitude_bits(x);
  if (magnitude > numeric::kInfBits) {
    put("NAN");
  } else if (magnitude == numeric::kInfBits) {
    put("INF");
  } else if (magnitude == 0) {
    put("0");
  } else {
    char digits[18];
    int e10;
    const size_t n = numeric::significant_digits(x, 18, digits, &e10);
    // |x| = 0.d1d2...dn x 10^e
    const int e = e10 + 1;

    if (numeric::bits_of(x) & numeric::kSignBit) *o++ = '-';
    if (e > 18 || e < -3) {
      *o++ = digits[0];
      if (n > 1) {
        *o++ = separator;
        for (size_t i = 1; i < n; ++i) *o++ = digits[i];
      }
      *o++ = 'E';
      if (e10 < 0) *o++ = '-';
      const auto exp_res = std::to_chars(o, o + 4, e10 < 0 ? -e10 : e10);
      o = exp_res.ptr;
    } else if (e <= 0) {
      *o++ = '0';
      *o++ = separator;
      for (int i = 0; i < -e; ++i) *o++ = '0';
      for (size_t i = 0; i < n; ++i) *o++ = digits[i];
    } else {
      const size_t whole = static_cast<size_t>(e);
      for (size_t i = 0; i < whole; ++i) *o++ = i < n ? digits[i] : '0';
      if (n > whole) {
        *o++ = separator;
        for (size_t i = whole; i < n; ++i) *o++ = digits[i];
      }
    }
  }
  *o = '\0';
  return static_cast<size_t>(o - out);
}

}  // namespace realtext
