// Number primitives shared by the library and the exerciser, linked statically
// into each. All of them work on the bits of their operands with integer
// arithmetic, so the host's floating-point mode (x87 precision, SSE rounding)
// never changes a result, and every target gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wide.h"

namespace numeric {

// x rounded to the nearest integer, halfway cases to even. False, with *out
// untouched, for a NaN, an infinity or a result outside the int32 range.
//
// The common cases take a few integer operations: a magnitude below 1/2 is
// answered without waiting on any arithmetic, the others need one shift.
inline bool round_to_int32(double x, int32_t *out) {
  const uint64_t bits = bits_of(x);
  const uint64_t magnitude_bits = bits & ~kSignBit;
  if ((bits << 1) < (uint64_t{0x3FE0000000000000u} << 1)) {  // 1/2, which rounds to 0 too
    *out = 0;
    return true;
  }
  // The doubles that round into the range are those below 2^31 - 1/2 in
  // magnitude, and for negative ones 2^31 + 1/2 too (a tie that goes to the
  // even -2^31); infinities and NaNs lie beyond both.
  constexpr uint64_t kPositiveEnd = 0x41DFFFFFFFE00000u;      // 2147483647.5
  constexpr uint64_t kNegativeEnd = 0x41E0000000100000u + 1;  // just past 2147483648.5
  const uint64_t negative = bits >> 63;
  if (magnitude_bits >= (negative ? kNegativeEnd : kPositiveEnd)) return false;
  // |x| = m x 2^-s with s in [21, 53]. Both shift counts come straight from
  // the sign and exponent bits, as the sign adds 2048, a multiple of 64.
  const uint64_t top = bits >> 52;
  const unsigned s = static_cast<unsigned>(1075 - top) & 63;
  const uint64_t half_less_one = ~uint64_t{0} >> (static_cast<unsigned>(top - 1010) & 63);  // 2^(s-1) - 1
  const uint64_t m = (bits & kFracMask) | (uint64_t{1} << 52);
  // Adding half an integer less one, plus one when the kept part is odd,
  // carries into the kept part exactly when nearest-even rounds up.
  const uint64_t magnitude = (m + half_less_one + ((m >> s) & 1)) >> s;
  // Negate in unsigned arithmetic so that -2^31 needs no overflow.
  const uint32_t u = static_cast<uint32_t>(magnitude), flip = 0u - static_cast<uint32_t>(negative);
  *out = static_cast<int32_t>((u ^ flip) - flip);
  return true;
}

// round_to_int32, with the processor's integer-indefinite value -2147483648
// for the cases it rejects.
inline int32_t round_to_int32_or_indefinite(double x) {
  int32_t n = INT32_MIN;
  round_to_int32(x, &n);
  return n;
}

namespace detail {
double extended_product_general(double a, double b);
}

// a * b formed with a 64-bit significand (round to nearest even), then
// rounded to double (nearest even, subnormals and overflow included): the
// x87 product under 64-bit precision, stored to memory.
//
// Inline here is the common case, normal operands with a normal product:
// the 106-bit product of the significands rounded to 64 bits, then to 53.
inline double extended_product(double a, double b) {
  const uint64_t abits = bits_of(a), bbits = bits_of(b);
  const uint64_t ae = (abits >> 52) & 0x7FF, be = (bbits >> 52) & 0x7FF;
  constexpr uint64_t kHidden = uint64_t{1} << 52;
  uint64_t hi, lo;
  mul_64x64((abits & kFracMask) | kHidden, (bbits & kFracMask) | kHidden, &hi, &lo);
  // The product is in [2^104, 2^106): 'top' says whether bit 105 is set.
  const uint64_t top = hi >> 41;
  const uint64_t biased_less_one = ae + be + top - 1024;  // wraps when below 1
  if (!((ae - 1 < 0x7FE) & (be - 1 < 0x7FE) & (biased_less_one < 0x7FE)))
    return detail::extended_product_general(a, b);
  // Shifted so that its top bit is bit 105; the carries below cannot leave
  // hi, which stays under 2^43.
  const uint64_t k = top ^ 1;
  hi = (hi << k) | ((lo >> 63) & k);
  lo <<= k;
  // To 64 bits (105..42) by nearest even: adding half the last place less
  // one, plus the last kept bit, carries into it exactly when rounding up.
  uint64_t add = (uint64_t{1} << 41) - 1 + ((lo >> 42) & 1);
  lo += add;
  hi += lo < add ? 1 : 0;
  // Then to 53 bits (105..53) the same way; the bits below 42 are out of
  // play and stay so, since nothing is added there.
  add = (uint64_t{0x3FF} + ((lo >> 53) & 1)) << 42;
  lo += add;
  hi += lo < add ? 1 : 0;
  const uint64_t m53 = (hi << 11) | (lo >> 53);
  // m53 is in [2^52, 2^53]; 2^53 moves the exponent up by itself, to the
  // infinity's bits at the top of the range.
  return from_bits(((abits ^ bbits) & kSignBit) | ((biased_less_one << 52) + m53));
}

// extended_product(a, b) for a constant b, given by its bits and normal:
// what depends on b alone folds into constants.
//
// With A and B the significands (53 bits each), A x B x 2^12 has the
// product's top 53 bits in its high word, at bits 52..0 unless A x B >= 2^105
// puts them one higher, and the rest in the low word. Rounding that to 64
// bits and then to 53 rounds up exactly when the low word, below the last
// kept bit, passes 2^63 + 2^52, or reaches 2^63 - 2^52 when the kept part is
// odd: within 2^52 of one half, the first rounding makes a tie of it.
template <uint64_t kFactorBits>
inline double extended_product_by(double a) {
  constexpr uint64_t kBe = (kFactorBits >> 52) & 0x7FF;
  static_assert(kBe >= 1 && kBe <= 0x7FE, "a normal factor");
  constexpr uint64_t kB2 = ((kFactorBits & kFracMask) | (uint64_t{1} << 52)) << 1;
  // a's biased exponents for which the result is normal before rounding, a
  // carry to the infinity included, wherever the product's top is.
  constexpr uint64_t kLowest = kBe >= 1023 ? 1 : 1024 - kBe;
  constexpr uint64_t kHighest = kBe <= 1022 ? 0x7FE : 3068 - kBe;
  const uint64_t bits = bits_of(a);
  const uint64_t top = bits >> 52;  // sign and exponent
  // Both branches are marked rare, so that the common path runs straight to
  // a return of its own.
  if (__builtin_expect(((top - kLowest) & 0x7FF) > kHighest - kLowest, 0)) {
    if ((bits << 1) == 0) return from_bits(bits ^ (kFactorBits & kSignBit));
    return detail::extended_product_general(a, from_bits(kFactorBits));
  }
  uint64_t hi, lo;
  mul_64x64((bits << 11) | kSignBit, kB2, &hi, &lo);
  // The result's bits are base + hi (hi's bit 52 adds the one that base
  // lacks) plus one when rounding up; a carry to 2^53 moves the exponent by
  // itself, to the infinity's bits at the top.
  uint64_t base = (top + (kBe - 1024) + ((kFactorBits & kSignBit) >> 52)) << 52;
  constexpr uint64_t kHalf = uint64_t{1} << 63, kZone = uint64_t{1} << 52;
  static constexpr uint64_t kLast[2] = {kHalf + kZone, kHalf - kZone - 1};  // by the parity of hi
  if (__builtin_expect((hi & (uint64_t{1} << 53)) != 0, 0)) {
    lo = (lo >> 1) | (hi << 63);  // the low word's lowest bit is 0
    hi >>= 1;
    base += uint64_t{1} << 52;
    // A tail of its own: one shared with the common path costs that two
    // copies of hi.
    return from_bits(base + hi + (lo > kLast[hi & 1] ? 1 : 0));
  }
  return from_bits(base + hi + (lo > kLast[hi & 1] ? 1 : 0));
}

// (m + d) x 2^exp2 correctly rounded to the nearest double, ties to even, where
// d is 0 without 'sticky' and some fraction in (0, 1) with it (bits the caller
// dropped below m); +/-infinity beyond the range, +/-0 below it.
double binary_to_double(bool negative, uint64_t m, int64_t exp2, bool sticky);

// x rounded to the nearest single, ties to even, subnormals included;
// +/-infinity beyond the range, +/-0 below it; a NaN stays a quiet NaN.
float double_to_single(double x);

// The end of the run of digits '0'..'9' that starts at p in a NUL-terminated
// text. Long runs (a tie's text has hundreds) are the cost of reading one,
// so several characters are looked at per step, none past the first
// non-digit.
inline bool eight_are_digits(const char *p);
inline const char *skip_digits(const char *p) {
  while (eight_are_digits(p)) p += 8;
  while (static_cast<unsigned char>(*p - '0') < 10) ++p;
  return p;
}

// Whether the eight characters at p are digits, none looked at past the
// first that is not.
inline bool eight_are_digits(const char *p) {
  const auto is_digit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  return is_digit(p[0]) && is_digit(p[1]) && is_digit(p[2]) && is_digit(p[3]) && is_digit(p[4]) &&
         is_digit(p[5]) && is_digit(p[6]) && is_digit(p[7]);
}

// The value of the eight digits at p.
inline uint64_t eight_digits(const char *p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  v -= 0x3030303030303030u;  // eight digit values, the first one lowest
  // Pairs, then quadruples, then the whole.
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
}

// The decimal number  int_digits . frac_digits  x 10^exp10, correctly rounded
// to the nearest double, ties to even; +/-infinity beyond the range, +/-0
// below it. Digit spans hold '0'..'9' only, may be empty and may be long (any
// count of digits is read exactly); exp10 may be far outside the range.
double decimal_to_double(bool negative, const char *int_begin, const char *int_end,
                         const char *frac_begin, const char *frac_end, int64_t exp10);

// w x 10^exp10 correctly rounded, as the bits of its magnitude, for
// w < 10^19 (a text of at most 19 digits); kUndecided, which is no double's
// magnitude, leaves it to decimal_to_double. The one 128-bit product
// settles nearly every such text.
constexpr uint64_t kUndecided = ~uint64_t{0};
uint64_t short_decimal_bits(uint64_t w, int64_t exp10);

}  // namespace numeric
