// The extended-precision product, binary to double and double to single, each correctly rounded on the bits of its operands.
#include "numeric.h"

#include <cstring>

#include "wide.h"

namespace numeric {
namespace {

// m shifted right by s, rounded to nearest even; 'sticky' says nonzero bits
// were already dropped below m.
uint64_t shift_round_even(uint64_t m, unsigned s, bool sticky) {
  if (s == 0) return m;
  if (s > 64) return 0;  // below half of the last place: m < 2^64 <= 2^(s-1)
  const uint64_t kept = s == 64 ? 0 : m >> s;
  const uint64_t rest = s == 64 ? m : m & ((uint64_t{1} << s) - 1);
  const uint64_t half = uint64_t{1} << (s - 1);
  if (rest > half || (rest == half && (sticky || (kept & 1)))) return kept + 1;
  return kept;
}

}  // namespace

// Zeros, subnormals, infinities and NaNs, and products outside the normal
// range; also correct for the cases the inline path takes.
double detail::extended_product_general(double a, double b) {
  const uint64_t abits = bits_of(a), bbits = bits_of(b);
  const uint64_t sign = (abits ^ bbits) & kSignBit;
  const int ae = static_cast<int>((abits >> 52) & 0x7FF);
  const int be = static_cast<int>((bbits >> 52) & 0x7FF);
  const uint64_t af = abits & kFracMask, bf = bbits & kFracMask;

  if (ae == 0x7FF || be == 0x7FF) {
    const bool a_nan = ae == 0x7FF && af != 0, b_nan = be == 0x7FF && bf != 0;
    constexpr uint64_t kQuiet = uint64_t{1} << 51;
    if (a_nan) return from_bits(abits | kQuiet);
    if (b_nan) return from_bits(bbits | kQuiet);
    const bool a_zero = ae == 0 && af == 0, b_zero = be == 0 && bf == 0;
    if (a_zero || b_zero) return from_bits(kSignBit | 0x7FF8000000000000u);  // inf * 0: default NaN
    return from_bits(sign | 0x7FF0000000000000u);
  }
  if ((ae == 0 && af == 0) || (be == 0 && bf == 0)) return from_bits(sign);

  // Significands as integers with their exponents: x = m * 2^e.
  uint64_t am = ae ? af | (uint64_t{1} << 52) : af;
  uint64_t bm = be ? bf | (uint64_t{1} << 52) : bf;
  int e = (ae ? ae : 1) + (be ? be : 1) - 2 * 1075;

  uint64_t hi, lo;
  mul_64x64(am, bm, &hi, &lo);
  // Normalise the 128-bit product so that its top bit is bit 127.
  unsigned lead;  // leading zeros of hi:lo
  if (hi) {
    lead = static_cast<unsigned>(__builtin_clzll(hi));
  } else {
    lead = 64 + static_cast<unsigned>(__builtin_clzll(lo));
  }
  if (lead >= 64) {
    hi = lo << (lead - 64);
    lo = 0;
  } else if (lead > 0) {
    hi = (hi << lead) | (lo >> (64 - lead));
    lo <<= lead;
  }
  e -= static_cast<int>(lead);
  // Now product = hi:lo * 2^e with bit 127 set; value = hi * 2^(e + 64) + lo * 2^e.

  // Round to a 64-bit significand: the extended register.
  uint64_t m64 = hi;
  int e64 = e + 64;
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  if (lo > kHalf || (lo == kHalf && (m64 & 1))) {
    if (++m64 == 0) {  // carried out of the top: 2^64
      m64 = kHalf;
      ++e64;
    }
  }
  // value = m64 * 2^e64, m64 in [2^63, 2^64).

  return binary_to_double(sign != 0, m64, e64, false);
}

double binary_to_double(bool negative, uint64_t m, int64_t exp2, bool sticky) {
  const uint64_t sign = negative ? kSignBit : 0;
  if (m == 0) return from_bits(sign);
  // Far outside the range whatever m is; keeps the arithmetic below in int.
  if (exp2 > 2100) return from_bits(sign | kInfBits);
  if (exp2 < -2200) return from_bits(sign);
  const unsigned lz = leading_zeros(m);
  m <<= lz;
  // Now value = (m + sticky part) * 2^(lead_exp - 63), m in [2^63, 2^64).
  const int lead_exp = static_cast<int>(exp2) - static_cast<int>(lz) + 63;
  if (lead_exp > 1023) return from_bits(sign | kInfBits);
  // 53 bits when normal, fewer when subnormal.
  unsigned drop = 11;
  if (lead_exp < -1022) {
    const int extra = -1022 - lead_exp;
    if (extra > 53) return from_bits(sign);  // below half the smallest subnormal
    drop += static_cast<unsigned>(extra);
  }
  const uint64_t r = shift_round_even(m, drop, sticky);
  // A subnormal field; a carry into bit 52 makes it the smallest normal.
  if (lead_exp < -1022) return from_bits(sign | r);
  // For a normal result r is in [2^52, 2^53]; the carry to 2^53 bumps the
  // exponent through the addition.
  const uint64_t biased = static_cast<uint64_t>(lead_exp + 1023);
  const uint64_t out = (biased << 52) + (r - (uint64_t{1} << 52));
  if (out >= kInfBits) return from_bits(sign | kInfBits);
  return from_bits(sign | out);
}

float double_to_single(double x) {
  const uint64_t bits = bits_of(x);
  const uint32_t sign = static_cast<uint32_t>(bits >> 32) & 0x80000000u;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t frac = bits & kFracMask;
  uint32_t out;
  if (biased == 0x7FF) {
    out = sign | 0x7F800000u | (frac ? 0x400000u | static_cast<uint32_t>(frac >> 29) : 0);
  } else if (biased < 1023 - 150) {  // below 2^-150, half the smallest single (doubles' subnormals too)
    out = sign;
  } else {
    // |x| = m x 2^(e - 52), m in [2^52, 2^53): 24 bits are kept when the
    // single is normal, fewer below 2^-126.
    const int e = biased - 1023;
    const uint64_t m = frac | (uint64_t{1} << 52);
    const unsigned drop = e < -126 ? static_cast<unsigned>(29 + (-126 - e)) : 29u;
    const uint64_t r = shift_round_even(m, drop, false);
    if (e < -126) {
      out = sign | static_cast<uint32_t>(r);  // a carry to 2^23 makes the smallest normal
    } else if (e > 127) {
      out = sign | 0x7F800000u;
    } else {
      // r is in [2^23, 2^24]; the carry to 2^24 moves the exponent up, to
      // the infinity's bits above the largest single.
      const uint64_t field = (static_cast<uint64_t>(e + 127) << 23) + (r - (uint64_t{1} << 23));
      out = sign | (field >= 0x7F800000u ? 0x7F800000u : static_cast<uint32_t>(field));
    }
  }
  float f;
  std::memcpy(&f, &out, sizeof f);
  return f;
}

}  // namespace numeric
