// Real numbers as the exerciser reads them from its command line and writes
// them in its output, with the user's decimal separator.
#pragma once

#include <cstddef>

namespace realtext {

enum class Parse { Ok, Rejected, Overflow };

// Blanks, an optional sign, digits with an optional separator and fraction,
// an optional exponent, trailing blanks; nothing else. Overflow when the
// value lies beyond the double range (a value below it reads as zero).
Parse parse_real(const char *text, char separator, double *out);

// Room for the longest text of format_real, NUL included.
constexpr size_t kRealTextSize = 32;

// The general form with 18 significant digits: INF, NAN, 0, fixed notation
// for decimal exponents -3..18, else d.ddd E[-]x. Returns the length.
size_t format_real(double x, char separator, char *out);

}  // namespace realtext
