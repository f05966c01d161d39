// The significant digits of a double, for the text forms of the library and
// the exerciser (numeric/decimal.cpp).
#pragma once

#include <cstddef>

namespace numeric {

// The first 'count' (1 to 18) significant digits of the finite |x|, correctly
// rounded from its exact binary value (ties to even), with trailing zeros
// dropped: |x| ~ d1.d2d3... x 10^exp10. Returns how many digits remain, at
// least one; zero gives the digit '0', exponent 0.
size_t significant_digits(double x, int count, char *digits, int *exp10);

}  // namespace numeric
