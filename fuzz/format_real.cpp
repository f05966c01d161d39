// format_real: INF, NAN and 0 as they are; otherwise the 18-digit general
// form, whose text read back gives the double exactly, and whose digits are
// those of the exact decimal value rounded to 18 digits, give or take one in
// the last place.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "oracle.h"
#include "realtext.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Decimal {
  std::string digits;  // d1 d2 ... dn, no trailing zeros
  int exponent;        // |x| = 0.d1d2...dn x 10^exponent
};

// The 18 digits of |x| correctly rounded, from the C library.
Decimal exact_digits(double x) {
  char t[64];
  std::snprintf(t, sizeof t, "%.17e", std::fabs(x));
  Decimal d{std::string(1, t[0]) + std::string(t + 2, 17), std::atoi(std::strchr(t, 'e') + 1) + 1};
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// The text's digits as an 18-digit integer scaled to 10^(exponent - 18).
oracle::u128 scaled(const Decimal &d, int exponent) {
  oracle::u128 v = 0;
  for (size_t i = 0; i < 18; ++i) v = v * 10 + static_cast<unsigned>(i < d.digits.size() ? d.digits[i] - '0' : 0);
  for (int e = d.exponent; e < exponent; ++e) v /= 10;
  for (int e = exponent; e < d.exponent; ++e) v *= 10;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const double x = oracle::double_from(data, size);
  const char separator = size > 8 && (data[8] & 1) ? ',' : '.';
  const std::string input = oracle::shown(x) + " separator '" + separator + "'";

  char out[realtext::kRealTextSize + 8];
  std::memset(out, 'x', sizeof out);
  const size_t length = realtext::format_real(x, separator, out);
  const std::string got(out, length);
  if (length >= realtext::kRealTextSize || std::strlen(out) != length || out[length + 1] != 'x')
    oracle::disagree("format_real length", input, "'" + oracle::shown(got) + "'", "shorter than the buffer");
  const char *special = std::isnan(x) ? "NAN" : std::isinf(x) ? "INF" : x == 0 ? "0" : nullptr;
  if (special) {
    if (got != special) oracle::disagree("format_real", input, "'" + got + "'", special);
    return 0;
  }

  // Take the text apart by the form's own rules.
  const char *p = got.c_str();
  if ((*p == '-') != (x < 0)) oracle::disagree("format_real sign", input, "'" + got + "'", "");
  if (*p == '-') ++p;
  Decimal d{"", 0};
  const char *e_at = std::strchr(p, 'E');
  bool well_formed = true;
  if (e_at) {
    // d1 [sep d2...dn] E [-] digits
    well_formed = is_digit(p[0]) && p[0] != '0';
    d.digits = p[0];
    const char *q = p + 1;
    if (*q == separator) {
      ++q;
      well_formed = well_formed && is_digit(*q);
      for (; q < e_at; ++q) well_formed = well_formed && is_digit(*q), d.digits += *q;
    }
    well_formed = well_formed && q == e_at;
    q = e_at + 1;
    const bool negative = *q == '-';
    if (negative) ++q;
    well_formed = well_formed && is_digit(*q) && *q != '0';
    int e = 0;
    for (; *q; ++q) well_formed = well_formed && is_digit(*q), e = e * 10 + (*q - '0');
    d.exponent = (negative ? -e : e) + 1;
    well_formed = well_formed && (d.exponent > 18 || d.exponent < -3);
  } else {
    const char *sep = std::strchr(p, separator);
    const std::string whole(p, sep ? sep : p + std::strlen(p));
    const std::string fraction = sep ? sep + 1 : "";
    for (const char c : whole + fraction) well_formed = well_formed && is_digit(c);
    well_formed = well_formed && !whole.empty() && (!sep || !fraction.empty());
    if (whole == "0") {
      size_t zeros = 0;
      while (zeros < fraction.size() && fraction[zeros] == '0') ++zeros;
      d.digits = fraction.substr(zeros);
      d.exponent = -static_cast<int>(zeros);
      well_formed = well_formed && sep && zeros <= 3;
    } else {
      well_formed = well_formed && whole[0] != '0' && whole.size() <= 18;
      d.digits = whole + fraction;
      d.exponent = static_cast<int>(whole.size());
      while (d.digits.size() > 1 && d.digits.back() == '0' && d.digits.size() > whole.size()) d.digits.pop_back();
      if (d.digits.size() > whole.size()) {
        well_formed = well_formed && fraction.back() != '0';
      } else {
        while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
      }
    }
  }
  well_formed = well_formed && !d.digits.empty() && d.digits.size() <= 18 && d.digits.back() != '0';
  if (!well_formed) oracle::disagree("format_real form", input, "'" + got + "'", "");

  // Read back: the double itself.
  std::string dotted = got;
  for (char &c : dotted) c = c == separator ? '.' : c;
  const double back = oracle::c_strtod(dotted.c_str());
  if (oracle::bits(back) != oracle::bits(x))
    oracle::disagree("format_real read back", input, "'" + got + "' reads " + oracle::shown(back), oracle::shown(x));

  // The digits: one unit in the 18th place at most from the exact ones.
  const Decimal want = exact_digits(x);
  const int exponent = want.exponent > d.exponent ? want.exponent : d.exponent;
  const oracle::u128 a = scaled(d, exponent), w = scaled(want, exponent);
  if ((a > w ? a - w : w - a) > 1)
    oracle::disagree("format_real digits", input, "'" + got + "'", "0." + want.digits + "E" + std::to_string(want.exponent));
  return 0;
}
