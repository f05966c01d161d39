// The significant digits of a double, for the text forms of the library and
// the exerciser. Inline: both call it once per conversion, and the call alone
// showed in their cost.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>

#include "wide.h"

namespace numeric {

// The first 'count' (1 to 18) significant digits of the finite |x|, correctly
// rounded, with trailing zeros dropped: |x| ~ d1.d2d3... x 10^exp10. Returns
// how many digits remain, at least one; zero gives the digit '0', exponent 0.
inline size_t significant_digits(double x, int count, char *digits, int *exp10) {
  // std::to_chars rounds the exact binary value; its scientific form,
  // d.ddd...e(+|-)dd[d] with count - 1 digits after the point, is taken apart.
  // With one digit there is no point: de(+|-)dd[d].
  char sci[32];
  const auto res = std::to_chars(sci, sci + sizeof sci, from_bits(bits_of(x) & ~kSignBit),
                                 std::chars_format::scientific, count - 1);
  const size_t last = static_cast<size_t>(count) - 1;
  digits[0] = sci[0];
  std::memcpy(digits + 1, sci + 2, last);         // past the '.'
  const char *p = sci + (last ? 2 + last : 1) + 1;  // past the 'e'
  const bool negative = *p == '-';
  int e = 0;
  for (++p; p < res.ptr; ++p) e = e * 10 + (*p - '0');
  *exp10 = negative ? -e : e;
  size_t n = last + 1;
  while (n > 1 && digits[n - 1] == '0') --n;
  return n;
}

}  // namespace numeric
