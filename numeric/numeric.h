// Number primitives shared by the library and the exerciser, linked statically
// into each. All of them work on the bits of their operands with integer
// arithmetic, so the host's floating-point mode (x87 precision, SSE rounding)
// never changes a result, and every target gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace numeric {

// x rounded to the nearest integer, halfway cases to even. False, with *out
// untouched, for a NaN, an infinity or a result outside the int32 range.
bool round_to_int32(double x, int32_t *out);

// round_to_int32, with the processor's integer-indefinite value -2147483648
// for the cases it rejects.
int32_t round_to_int32_or_indefinite(double x);

// a * b formed with a 64-bit significand (round to nearest even), then
// rounded to double (nearest even, subnormals and overflow included): the
// x87 product under 64-bit precision, stored to memory.
double extended_product(double a, double b);

// (m + d) x 2^exp2 correctly rounded to the nearest double, ties to even, where
// d is 0 without 'sticky' and some fraction in (0, 1) with it (bits the caller
// dropped below m); +/-infinity beyond the range, +/-0 below it.
double binary_to_double(bool negative, uint64_t m, int64_t exp2, bool sticky);

// The decimal number  int_digits . frac_digits  x 10^exp10, correctly rounded
// to the nearest double, ties to even; +/-infinity beyond the range, +/-0
// below it. Digit spans hold '0'..'9' only, may be empty and may be long (any
// count of digits is read exactly); exp10 may be far outside the range.
double decimal_to_double(bool negative, const char *int_begin, const char *int_end,
                         const char *frac_begin, const char *frac_end, int64_t exp10);

}  // namespace numeric
