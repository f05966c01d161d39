// double_to_text: the text of "%.16g" with a three-digit exponent, and read
// back it gives the double rounded to 16 significant digits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "oracle.h"
#include "textconv.h"

namespace {

// "%.16g" as the C library writes it, the exponent widened to three digits.
std::string expected_text(double x) {
  char t[64];
  std::snprintf(t, sizeof t, "%.16g", x);
  std::string s = t;
  const size_t e = s.find('e');
  // Past the 'e' and its sign, the exponent is padded with zeros to three digits: 1e-05 splits
  // into "1e-" and "05" and becomes 1e-005, while 1e+300 stays as it is.
  if (e != std::string::npos) {
    const std::string digits = s.substr(e + 2);
    s = s.substr(0, e + 2) + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const double x = oracle::double_from(data, size);
  const std::string input = oracle::shown(x);

  char out[textconv::kDoubleTextSize + 8];
  // The fill makes a write past the terminator visible: the byte after the NUL must still be 'x'.
  std::memset(out, 'x', sizeof out);
  const size_t length = textconv::double_to_text(x, out);
  const std::string got(out, length);
  if (length >= textconv::kDoubleTextSize || out[length] != '\0' || std::strlen(out) != length ||
      out[length + 1] != 'x')
    oracle::disagree("double_to_text length", input, "'" + oracle::shown(out) + "'", "at most 23 characters");

  if (std::isnan(x)) {
    // A negative NaN may take either of two spellings, a positive one only 1.#QNAN.
    const bool ok = std::signbit(x) ? got == "-1.#IND" || got == "-1.#QNAN" : got == "1.#QNAN";
    if (!ok) oracle::disagree("double_to_text NaN", input, "'" + got + "'", std::signbit(x) ? "'-1.#IND'" : "'1.#QNAN'");
    return 0;
  }
  if (std::isinf(x)) {
    const char *want = x < 0 ? "-1.#INF" : "1.#INF";
    if (got != want) oracle::disagree("double_to_text infinity", input, "'" + got + "'", want);
    return 0;
  }
  // One digit before the point and 15 after it make 16 significant digits, so this reads back as x
  // rounded to 16.
  char rounded16[64];
  std::snprintf(rounded16, sizeof rounded16, "%.15e", x);
  const double back = oracle::c_strtod(got.c_str()), want_back = oracle::c_strtod(rounded16);
  // Comparing bits also tells -0.0 from 0.0, which == would not.
  if (oracle::bits(back) != oracle::bits(want_back))
    oracle::disagree("double_to_text read back", input, "'" + got + "' reads " + oracle::shown(back),
                     oracle::shown(want_back) + " (" + rounded16 + ")");
  // The value already matches here, so a difference left is one of spelling, such as trailing
  // zeros or exponent width.
  const std::string want = expected_text(x);
  if (got != want) oracle::disagree("double_to_text form", input, "'" + got + "'", "'" + want + "'");
  return 0;
}
