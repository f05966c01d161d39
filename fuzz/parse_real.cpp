// parse_real: accepts exactly blanks, a sign, digits with the separator and
// fraction, an exponent whose digits stop at 500, blanks; the value is the
// decimal number correctly rounded (strtod under the "C" locale), overflow
// where that is infinite.
#include <cstddef>
#include <cstdint>
#include <string>

#include "oracle.h"
#include "realtext.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The grammar, and the same number in the C library's notation.
bool grammar(const std::string &text, char separator, std::string *c_text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  std::string sign;
  if (i < n && (text[i] == '+' || text[i] == '-')) sign = text[i++];
  const size_t int_start = i;
  while (i < n && is_digit(text[i])) ++i;
  const std::string whole = text.substr(int_start, i - int_start);
  bool has_separator = false;
  std::string fraction;
  if (i < n && text[i] == separator) {
    has_separator = true;
    const size_t frac_start = ++i;
    while (i < n && is_digit(text[i])) ++i;
    fraction = text.substr(frac_start, i - frac_start);
  }
  if (whole.empty() && !has_separator) return false;
  long exponent = 0;
  std::string exponent_sign;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponent_sign = text[i++];
    while (i < n && is_digit(text[i]) && exponent < 500) exponent = exponent * 10 + (text[i++] - '0');
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;
  *c_text = sign + (whole.empty() ? "0" : whole) + "." + fraction + "e" + (exponent_sign == "-" ? "-" : "") +
            std::to_string(exponent);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const char separator = data[0] & 1 ? ',' : '.';
  const std::string full(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::string text = full.substr(0, full.find('\0'));  // what a command line can hold
  const std::string with = std::string(" with separator '") + separator + "'";
  const std::string &input = text;

  double got = 12345.0;
  const realtext::Parse result = realtext::parse_real(text.c_str(), separator, &got);
  std::string c_text;
  const bool accepted = grammar(text, separator, &c_text);
  if (accepted != (result != realtext::Parse::Rejected))
    oracle::disagree(("parse_real grammar" + with).c_str(), input, accepted ? "rejected" : "accepted", accepted ? "accepted" : "rejected");
  if (!accepted) return 0;
  const double want = oracle::c_strtod(c_text.c_str());
  if (std::isinf(want) != (result == realtext::Parse::Overflow))
    oracle::disagree(("parse_real overflow" + with).c_str(), input, result == realtext::Parse::Overflow ? "overflow" : oracle::shown(got),
                     oracle::shown(want));
  if (result == realtext::Parse::Ok && got != want)  // the sign of a zero is not read
    oracle::disagree(("parse_real value" + with).c_str(), input, oracle::shown(got), oracle::shown(want) + " from " + oracle::shown(c_text));
  return 0;
}
