// The text exports' conversions: text to int and to double, int and double to text, by the rules of the interface.
#include "textconv.h"

#include <charconv>

#include "numeric/digits.h"
#include "numeric/numeric.h"
#include "numeric/wide.h"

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

constexpr uint64_t kQuietNan = 0x7FF8000000000000u;
// Digit strings of exponents stop growing here, far beyond any double's range.
constexpr int64_t kExponentLimit = 1000000000000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 'd' and 'D' count as 'e' and 'E' in the decimal and hexadecimal forms.
bool is_exponent_letter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

int hex_value(char c) {
  if (c == 'd' || c == 'D') return 14;
  const int v = digit_value(c);
  return v < 16 ? v : -1;
}

uint64_t sign_bit(bool negative) { return negative ? numeric::kSignBit : 0; }

// Whether p starts with the lower-case letters of word, in any letter case.
bool starts_with_letters(const char *p, const char *word) {
  for (; *word; ++p, ++word)
    if (*p != *word && *p != *word - ('a' - 'A')) return false;
  return true;
}

// An optional sign and decimal digits; false, leaving *out alone, without a digit.
bool read_exponent(const char *p, int64_t *out) {
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!is_digit(*p)) return false;
  int64_t e = 0;
  for (; is_digit(*p); ++p)
    if (e < kExponentLimit) e = e * 10 + (*p - '0');
  *out = negative ? -e : e;
  return true;
}

// Hexadecimal digits with an optional '.' and binary exponent; p is past the
// "0x" and a digit follows, perhaps after the '.'. The first 61 to 64
// significant bits are kept, the rest folded into a sticky bit.
double read_hex_float(bool negative, const char *p) {
  uint64_t m = 0;
  int64_t exp2 = 0;
  bool sticky = false;
  for (int v; (v = hex_value(*p)) >= 0; ++p) {
    if ((m >> 60) == 0) {
      m = m * 16 + static_cast<unsigned>(v);
    } else {
      exp2 += 4;
      sticky = sticky || v != 0;
    }
  }
  if (*p == '.') {
    for (int v; (v = hex_value(*++p)) >= 0;) {
      if ((m >> 60) == 0) {
        m = m * 16 + static_cast<unsigned>(v);
        exp2 -= 4;
      } else {
        sticky = sticky || v != 0;
      }
    }
  }
  int64_t e = 0;
  if ((*p == 'p' || *p == 'P') && read_exponent(p + 1, &e)) exp2 += e;
  return numeric::binary_to_double(negative, m, exp2, sticky);
}

size_t copy_text(const char *s, char *out) {
  size_t n = 0;
  while ((out[n] = s[n]) != '\0') ++n;
  return n;
}

}  // namespace

int32_t text_to_int(const char *text) {
  const char *p = skip_blanks(text ? text : "");
  if (is_radix_form(p)) return static_cast<int32_t>(static_cast<uint32_t>(read_radix(p)));
  while (is_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Nine digits cannot pass 4294967295; from the tenth on the sum is clamped.
  uint64_t magnitude = 0;
  ptrdiff_t n = 0;
  for (unsigned d; n < 9 && (d = static_cast<unsigned char>(p[n]) - 48u) < 10; ++n) magnitude = magnitude * 10 + d;
  for (p += n; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    if (magnitude > 0xFFFFFFFFu) magnitude = 0x100000000u;  // clamps below; stays small
  }
  uint32_t u = magnitude > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(magnitude);
  if (negative) u = 0u - u;
  return static_cast<int32_t>(u);
}

namespace {

// The decimal form whose digits or point start at int_begin, known to be
// digits up to 'from'; or, given frac_from, whose integer part ends at
// 'from' and whose fraction is known to be digits up to frac_from.
double read_decimal(bool negative, const char *int_begin, const char *from, const char *frac_from);

// Every form of text_to_double; the plain decimal forms come here only when
// they have more than 19 digits or the short path left them undecided.
[[gnu::noinline]] double text_to_double_general(const char *text) {
  const char *p = skip_blanks(text ? text : "");
  if (is_radix_form(p)) {
    const uint64_t u = read_radix(p);
    const bool negative = (u >> 63) != 0;  // the 64 bits taken as signed
    return numeric::binary_to_double(negative, negative ? 0 - u : u, 0, false);
  }
  while (is_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      (hex_value(p[2]) >= 0 || (p[2] == '.' && hex_value(p[3]) >= 0)))
    return read_hex_float(negative, p + 2);
  if (starts_with_letters(p, "inf")) return numeric::from_bits(sign_bit(negative) | numeric::kInfBits);
  if (starts_with_letters(p, "nan")) return numeric::from_bits(sign_bit(negative) | kQuietNan);
  return read_decimal(negative, p, p, nullptr);
}

[[gnu::noinline]] double read_decimal(bool negative, const char *int_begin, const char *from, const char *frac_from) {
  const char *int_end, *p;
  if (frac_from) {
    int_end = from;
    p = frac_from;
  } else {
    int_end = numeric::skip_digits(from);
    p = int_end;
  }
  const char *frac_begin = int_end, *frac_end = int_end;
  if (*int_end == '.') {
    frac_begin = int_end + 1;
    p = numeric::skip_digits(frac_from ? frac_from : frac_begin);
    frac_end = p;
  }
  if (int_begin == int_end && frac_begin == frac_end) return 0.0;
  int64_t exp10 = 0;
  if (is_exponent_letter(*p)) read_exponent(p + 1, &exp10);
  return numeric::decimal_to_double(negative, int_begin, int_end, frac_begin, frac_end, exp10);
}

unsigned digit_at(const char *p) { return static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0'; }

}  // namespace

// The texts hosts send most, an optional '-', at most 19 digits with or
// without a point, an optional short exponent, are read in one pass here;
// everything else goes to the general reader.
double text_to_double(const char *text) {
  const char *p = text;
  if (!p) return 0.0;
  const bool negative = *p == '-';
  p += negative;
  // A twentieth digit hands the text to the decimal reader where the pass stopped.
  uint64_t w = 0;
  ptrdiff_t n = 0;
  for (unsigned d; (d = digit_at(p + n)) < 10; ++n) {
    if (n == 19) return read_decimal(negative, p, p + n, nullptr);
    w = w * 10 + d;
  }
  ptrdiff_t decimals = 0;
  p += n;
  if ((*p | 0x20) == 'x') return text_to_double_general(text);  // "0x"
  if (*p == '.') {
    ++p;
    for (; n + decimals <= 11 && numeric::eight_are_digits(p + decimals); decimals += 8)
      w = w * 100000000 + numeric::eight_digits(p + decimals);
    for (unsigned d; (d = digit_at(p + decimals)) < 10; ++decimals) {
      if (n + decimals == 19) return read_decimal(negative, p - n - 1, p - 1, p + decimals);
      w = w * 10 + d;
    }
    p += decimals;
  }
  if (n + decimals == 0) return text_to_double_general(text);
  int64_t exp10 = -decimals;
  if (is_exponent_letter(*p)) {
    const bool minus = p[1] == '-';
    const char *e = p + 1 + (minus || p[1] == '+');
    if (digit_at(e) < 10) {
      int64_t x = 0;
      for (int i = 0; digit_at(e) < 10; ++e, ++i) {
        if (i == 6) return text_to_double_general(text);
        x = x * 10 + digit_at(e);
      }
      exp10 += minus ? -x : x;
    }
  }
  const uint64_t bits = numeric::short_decimal_bits(w, exp10);
  if (bits != numeric::kUndecided) return numeric::from_bits(bits | sign_bit(negative));
  return text_to_double_general(text);
}

size_t int_to_text(int32_t n, char *out) {
  const auto res = std::to_chars(out, out + kIntTextSize - 1, n);
  *res.ptr = '\0';
  return static_cast<size_t>(res.ptr - out);
}

// %.16g with a three-digit exponent, from the 16 correctly rounded digits;
// infinities and NaNs in the Windows style.
size_t double_to_text(double x, char *out) {
  const uint64_t bits = numeric::bits_of(x);
  const bool negative = (bits & numeric::kSignBit) != 0;
  if ((bits & numeric::kInfBits) == numeric::kInfBits) {
    if ((bits & numeric::kFracMask) == 0) return copy_text(negative ? "-1.#INF" : "1.#INF", out);
    return copy_text(negative ? "-1.#IND" : "1.#QNAN", out);
  }
  char digits[16];
  int exp10;
  const int nd = static_cast<int>(numeric::significant_digits(x, 16, digits, &exp10));
  char *o = out;
  if (negative) *o++ = '-';
  if (exp10 >= -4 && exp10 < 16) {
    if (exp10 >= 0) {
      for (int i = 0; i <= exp10; ++i) *o++ = digits[i];
      if (nd > exp10 + 1) *o++ = '.';
      for (int i = exp10 + 1; i < nd; ++i) *o++ = digits[i];
    } else {
      *o++ = '0';
      *o++ = '.';
      for (int i = 1; i < -exp10; ++i) *o++ = '0';
      for (int i = 0; i < nd; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = digits[0];
    if (nd > 1) *o++ = '.';
    for (int i = 1; i < nd; ++i) *o++ = digits[i];
    *o++ = 'e';
    *o++ = exp10 < 0 ? '-' : '+';
    const int a = exp10 < 0 ? -exp10 : exp10;
    *o++ = static_cast<char>('0' + a / 100);
    *o++ = static_cast<char>('0' + a / 10 % 10);
    *o++ = static_cast<char>('0' + a % 10);
  }
  *o = '\0';
  return static_cast<size_t>(o - out);
}

}  // namespace textconv
