// Bit-level helpers shared by the number primitives. Integer code only, no
// floating-point arithmetic. The one use of a 128-bit integer type is the
// 64 x 64 multiply, where the compiler has one; the portable form serves
// everywhere else (i686) and is tested against it.
#pragma once

#include <cstdint>
#include <cstring>

namespace numeric {

constexpr uint64_t kFracMask = (uint64_t{1} << 52) - 1;
constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kInfBits = 0x7FF0000000000000u;

inline uint64_t bits_of(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline double from_bits(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// Leading zero bits of a nonzero x.
inline unsigned leading_zeros(uint64_t x) { return static_cast<unsigned>(__builtin_clzll(x)); }

// 64 x 64 -> 128-bit product as (hi, lo), from 32-bit halves.
inline void mul_64x64_portable(uint64_t a, uint64_t b, uint64_t *hi, uint64_t *lo) {
  const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  *lo = (mid << 32) | (p00 & 0xFFFFFFFFu);
  *hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

struct Wide {
  uint64_t hi, lo;
};

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 uint128_native;

// 64 x 64 -> 128-bit product as (hi, lo): one multiply instruction.
inline void mul_64x64(uint64_t a, uint64_t b, uint64_t *hi, uint64_t *lo) {
  const uint128_native p = static_cast<uint128_native>(a) * b;
  *hi = static_cast<uint64_t>(p >> 64);
  *lo = static_cast<uint64_t>(p);
}

// a x b + c, which never exceeds 2^128 - 1.
inline Wide mul_add_64(uint64_t a, uint64_t b, uint64_t c) {
  const uint128_native p = static_cast<uint128_native>(a) * b + c;
  return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
}
#else
inline void mul_64x64(uint64_t a, uint64_t b, uint64_t *hi, uint64_t *lo) { mul_64x64_portable(a, b, hi, lo); }

inline Wide mul_add_64(uint64_t a, uint64_t b, uint64_t c) {
  Wide w;
  mul_64x64_portable(a, b, &w.hi, &w.lo);
  w.lo += c;
  w.hi += w.lo < c ? 1 : 0;
  return w;
}
#endif

}  // namespace numeric
