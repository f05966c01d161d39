// Decimal to double and double to decimal digits, correctly rounded with
// integer arithmetic only.
//
// Decimal to double:
// The fast path multiplies the first 19 significant digits by a 128-bit
// power of five and rounds the product directly whenever the error of the
// truncated power cannot reach a halfway point; digits beyond the 19th are
// covered by converting both ends of their interval. An input left undecided
// lies next to one halfway point between two doubles, and its digits are
// compared with that point exactly: with the point's own decimals where it
// has a fraction, else as big integers scaled to the same powers of two and
// five.
#include <charconv>
#include <cstring>

#include "digits.h"
#include "numeric.h"
#include "pow5_table.h"
#include "wide.h"

namespace numeric {
namespace {

constexpr int kFastDigits = 19;  // 10^19 - 1 < 2^64
// Digit spans are far shorter than this, so clamping exp10 here never moves a
// result across the range.
constexpr int64_t kExp10Clamp = 1000000000000000;

unsigned digit(char c) { return static_cast<unsigned>(c - '0'); }

// floor(log2(5^q)) for q in the table's range (checked by its generator).
int floor_log2_pow5(int q) { return ((q * 152170 + (1024 << 16)) >> 16) - 1024; }

// w x 10^q rounded to the nearest double, as bits without the sign; w != 0,
// q in [kPow5MinExp, kPow5MaxExp]. False when the error of the table entry
// might change the rounding: w x 10^q is then next to the halfway point
// between *bits and the double above it.
//
// With T the entry and T' = 5^q x 2^(127 - f) its true value, T <= T' < T + 1,
// so the true product w T' lies in [w T, w T + w) and w < 2^64: only a
// product within 2^64 of a halfway point is in doubt. The 192-bit product is
// formed in two steps; the second only when the first leaves the rounding
// bits next to a halfway pattern.
bool eisel_lemire(uint64_t w, int q, uint64_t *bits) {
  const unsigned lz = leading_zeros(w);
  w <<= lz;
  const Pow5 &t = kPow5[q - kPow5MinExp];
  // value = (a + b / 2^64 + c / 2^128) x 2^g, a >= 2^62.
  const int g = q + floor_log2_pow5(q) + 1 - static_cast<int>(lz);
  uint64_t a, b, c = 0;
  mul_64x64(w, t.hi, &a, &b);
  const bool exact_power = q >= 0 && q <= 55;
  bool exact = exact_power && t.lo == 0;

  int biased;     // the exponent field when the result is normal
  unsigned drop;  // low bits of a below the last kept bit
  uint64_t half = 0, low = 0;
  const auto place = [&] {
    const int upper = static_cast<int>(a >> 63);
    biased = 1085 + upper + g;
    const int d = biased >= 1 ? 10 + upper : -1074 - g;
    drop = d > 64 ? 65u : static_cast<unsigned>(d);
    if (drop > 64) return;
    half = uint64_t{1} << (drop - 1);
    low = drop == 64 ? a : a & ((uint64_t{1} << drop) - 1);
  };
  place();
  if (drop > 64) {  // below 2^-1075 even with the error
    *bits = 0;
    return true;
  }
  // The double made of the kept bits, a carry to 2^53 or 2^52 included.
  const auto compose = [&](uint64_t m) -> uint64_t {
    if (biased < 1) return m;  // subnormal; a carry to 2^52 makes the smallest normal
    if (m == uint64_t{1} << 53) {
      m >>= 1;
      ++biased;
    }
    return biased >= 0x7FF ? kInfBits : (static_cast<uint64_t>(biased) << 52) | (m & kFracMask);
  };
  if (!exact && (low == half || low == half - 1)) {
    uint64_t hi2, lo2;
    mul_64x64(w, t.lo, &hi2, &lo2);
    b += hi2;
    a += b < hi2;  // cannot carry out: w T < 2^192
    c = lo2;
    exact = exact_power;
    place();
    if (drop > 64) {
      *bits = 0;
      return true;
    }
    if (!exact && ((low == half && b == 0) || (low == half - 1 && b >= ~uint64_t{0} - 1))) {
      *bits = compose(drop == 64 ? 0 : a >> drop);
      return false;
    }
  }

  const uint64_t kept = drop == 64 ? 0 : a >> drop;
  // Inexact here means no halfway point is within reach: low's side decides.
  const bool up = exact ? low > half || (low == half && (b != 0 || c != 0 || (kept & 1)))
                        : low >= half;
  *bits = compose(kept + (up ? 1 : 0));
  return true;
}

// eisel_lemire, its common case first: a normal result whose rounding bits
// are away from a halfway pattern is settled by the one product, exact or
// not, as the product is then on one side of the halfway point.
bool eisel_lemire_first_product(uint64_t w, int q, uint64_t *bits) {
  const unsigned lz = leading_zeros(w);
  const Pow5 &t = kPow5[q - kPow5MinExp];
  uint64_t a, b;
  mul_64x64(w << lz, t.hi, &a, &b);
  const unsigned upper = static_cast<unsigned>(a >> 63);
  const int biased = 1085 + static_cast<int>(upper) + q + floor_log2_pow5(q) + 1 - static_cast<int>(lz);
  const unsigned drop = 10 + upper;
  const uint64_t low = a & ((uint64_t{1} << drop) - 1), half = uint64_t{1} << (drop - 1);
  if (biased >= 1 && biased <= 0x7FE && low - (half - 1) > 1) {
    *bits = (static_cast<uint64_t>(biased - 1) << 52) + (a >> drop) + (low >= half ? 1 : 0);  // 2^53 carries on
    return true;
  }
  return eisel_lemire(w, q, bits);
}

// True when [p, end) holds only '0's; eight at a time where it can.
bool all_zeros(const char *p, const char *end) {
  constexpr uint64_t kZeros = 0x3030303030303030u;
  for (; end - p >= 8; p += 8) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if (v != kZeros) return false;
  }
  for (; p != end; ++p)
    if (*p != '0') return false;
  return true;
}

constexpr uint64_t kPow10[] = {1u,
                               10u,
                               100u,
                               1000u,
                               10000u,
                               100000u,
                               1000000u,
                               10000000u,
                               100000000u,
                               1000000000u,
                               10000000000u,
                               100000000000u,
                               1000000000000u,
                               10000000000000u,
                               100000000000000u,
                               1000000000000000u,
                               10000000000000000u,
                               100000000000000000u,
                               1000000000000000000u,
                               10000000000000000000u};

// The significant digits, [p, p_end) then [r, r_end), read in groups,
// after 'zeros' leading zeros and followed by as many zeros as asked for.
class DigitReader {
 public:
  DigitReader(const char *p, const char *p_end, const char *r, const char *r_end, int64_t zeros)
      : p_(p), p_end_(p_end), r_(r), r_end_(r_end), zeros_(zeros) {}

  // The next n <= 19 digits as an integer.
  uint64_t next(int n) {
    uint64_t v = 0;
    while (n > 0) {
      if (zeros_ > 0) {
        const int take = zeros_ < n ? static_cast<int>(zeros_) : n;
        v *= kPow10[take];
        zeros_ -= take;
        n -= take;
      } else if (p_ == p_end_ && r_ == r_end_) {
        return v * kPow10[n];
      } else if (p_ == p_end_) {
        p_ = r_;
        p_end_ = r_end_;
        r_ = r_end_;
      } else if (n >= 8 && p_end_ - p_ >= 8) {
        v = v * kPow10[8] + eight_digits(p_);
        p_ += 8;
        n -= 8;
      } else {
        v = v * 10 + digit(*p_++);
        --n;
      }
    }
    return v;
  }

  // True when every digit not read yet is 0.
  bool rest_is_zero() const { return all_zeros(p_, p_end_) && all_zeros(r_, r_end_); }

 private:
  const char *p_, *p_end_, *r_, *r_end_;
  int64_t zeros_;
};

// Unsigned integer of fixed capacity in 64-bit limbs, least significant
// first. The sizes needed are bounded where it is used.
class BigInt {
 public:
  explicit BigInt(uint64_t v) : n_(v != 0 ? 1 : 0) { limb_[0] = v; }

  bool is_zero() const { return n_ == 0; }

  // this = this x k + add.
  void mul_add(uint64_t k, uint64_t add) {
    uint64_t carry = add;
    for (int i = 0; i < n_; ++i) {
      const Wide p = mul_add_64(limb_[i], k, carry);
      limb_[i] = p.lo;
      carry = p.hi;
    }
    if (carry != 0 && n_ < kLimbs) limb_[n_++] = carry;
  }

  void mul_pow5(int e) {
    static constexpr uint64_t k5Pow27 = 7450580596923828125u;  // the largest below 2^64
    for (; e >= 27; e -= 27) mul_add(k5Pow27, 0);
    uint64_t rest = 1;
    for (; e > 0; --e) rest *= 5;
    if (rest != 1) mul_add(rest, 0);
  }

  void shift_left(int bits) {
    if (n_ == 0 || bits <= 0) return;
    const int limbs = bits / 64;
    const unsigned rest = static_cast<unsigned>(bits % 64);
    int top = n_ + limbs;
    if (top > kLimbs) top = kLimbs;  // out of reach of the sizes used
    if (rest != 0) {
      uint64_t spill = 0;
      if (top < kLimbs) spill = limb_[n_ - 1] >> (64 - rest);
      for (int i = top - 1; i > limbs; --i)
        limb_[i] = (limb_[i - limbs] << rest) | (limb_[i - limbs - 1] >> (64 - rest));
      limb_[limbs] = limb_[0] << rest;
      n_ = top;
      if (spill != 0) limb_[n_++] = spill;
    } else {
      for (int i = top - 1; i >= limbs; --i) limb_[i] = limb_[i - limbs];
      n_ = top;
    }
    for (int i = 0; i < limbs; ++i) limb_[i] = 0;
  }

  // this >> bits, which the caller knows to be below 2^128, while this
  // keeps only its low 'bits' bits.
  Wide split_at(int bits) {
    const int at = bits / 64;
    const unsigned rest = static_cast<unsigned>(bits % 64);
    const auto limb = [this](int i) { return i < n_ ? limb_[i] : 0; };
    if (at >= n_) return {0, 0};
    Wide high = {limb(at + 1), limb_[at]};
    if (rest != 0) {
      high.lo = (high.lo >> rest) | (high.hi << (64 - rest));
      high.hi = (high.hi >> rest) | (limb(at + 2) << (64 - rest));
    }
    limb_[at] &= (uint64_t{1} << rest) - 1;
    n_ = at + 1;
    while (n_ > 0 && limb_[n_ - 1] == 0) --n_;
    return high;
  }

  friend int compare(const BigInt &x, const BigInt &y) {
    if (x.n_ != y.n_) return x.n_ < y.n_ ? -1 : 1;
    for (int i = x.n_ - 1; i >= 0; --i)
      if (x.limb_[i] != y.limb_[i]) return x.limb_[i] < y.limb_[i] ? -1 : 1;
    return 0;
  }

 private:
  static constexpr int kLimbs = 48;
  uint64_t limb_[kLimbs];
  int n_;  // limbs in use; the top one is nonzero
};

// The value 0.<digits> x 10^point against the halfway point h = M x 2^-s,
// 0 < s <= 1075, M < 2^54 odd: -1, 0 or 1. h has s decimals, made 24 at a
// time from its binary fraction and matched with the digits as they come, so
// the comparison stops at the first group that differs.
int compare_with_fraction(uint64_t M, int s, const char *p, const char *p_end, const char *r, const char *r_end,
                          int64_t point) {
  // h < 2^53 < 10^16 <= the value from point 17 on.
  if (point >= 17) return 1;
  const uint64_t h_int = s >= 64 ? 0 : M >> s;
  DigitReader digits(p, p_end, r, r_end, point < 0 ? -point : 0);
  const uint64_t v_int = point > 0 ? digits.next(static_cast<int>(point)) : 0;
  if (v_int != h_int) return v_int < h_int ? -1 : 1;
  // The fraction of h is f / 2^s; each step makes f x 10^24 / 2^s: the
  // next group is its integer part, below 2^80, and f what is left below
  // the point.
  BigInt f(s >= 64 ? M : M & ((uint64_t{1} << s) - 1));
  constexpr uint64_t k5Pow24 = 59604644775390625u;
  while (!f.is_zero()) {
    f.mul_add(k5Pow24, 0);
    Wide group;
    if (s >= 24) {
      s -= 24;
      group = f.split_at(s);
    } else {
      f.shift_left(24 - s);
      group = f.split_at(0);
    }
    const uint64_t high = digits.next(8);
    const Wide v = mul_add_64(high, kPow10[16], digits.next(16));
    if (v.hi != group.hi) return v.hi < group.hi ? -1 : 1;
    if (v.lo != group.lo) return v.lo < group.lo ? -1 : 1;
  }
  return digits.rest_is_zero() ? 0 : 1;
}

// Digits past this many only say whether they are all zeros: a halfway point
// between doubles has at most 767 significant digits, so when the first 800
// equal those of one the rest decide only between "at" and "above" it.
constexpr int kMaxDigits = 800;

// The same against an integer halfway point h = M x 2^s, s >= 0: the first
// 800 digits read as the integer D, value = D x 10^E (more when the rest is
// not all zeros), and both sides brought to the same powers of two and
// five. The value is near h, in [2^52, 2^1025): point is in [16, 309], E in
// [16 - 800, 309], and either side stays below about 10^800 < 2^2660.
int compare_with_integer(uint64_t M, int s, const char *p, const char *p_end, const char *r, const char *r_end,
                         int64_t point) {
  if (point > 309) return 1;  // 10^309 > 2^1025 > h
  const ptrdiff_t total = (p_end - p) + (r_end - r);
  const int count = total < kMaxDigits ? static_cast<int>(total) : kMaxDigits;
  DigitReader digits(p, p_end, r, r_end, 0);
  BigInt d(0);
  for (int done = 0; done < count;) {
    const int n = count - done < 19 ? count - done : 19;
    d.mul_add(kPow10[n], digits.next(n));
    done += n;
  }
  const bool sticky = !digits.rest_is_zero();
  const int exp10 = static_cast<int>(point) - count;
  BigInt h(M);
  if (exp10 >= 0) {
    d.mul_pow5(exp10);
  } else {
    h.mul_pow5(-exp10);
  }
  // d now carries 2^exp10, h 2^s.
  if (exp10 >= s) {
    d.shift_left(exp10 - s);
  } else {
    h.shift_left(s - exp10);
  }
  const int order = compare(d, h);
  return order == 0 && sticky ? 1 : order;
}

// The significant digits [p, p_end) then [r, r_end) (the first nonzero),
// value = 0.<digits> x 10^point, rounded to the nearest double given that
// the result is 'below' or the double above it: decided by the halfway
// point between them, (2 m + 1) x 2^(e - 1) with below = m x 2^e.
uint64_t decide_by_digits(uint64_t below, const char *p, const char *p_end, const char *r, const char *r_end,
                          int64_t point) {
  if (below >= kInfBits) return kInfBits;
  const uint64_t biased = below >> 52;
  const uint64_t m = biased ? (below & kFracMask) | (uint64_t{1} << 52) : below & kFracMask;
  const int e = biased ? static_cast<int>(biased) - 1075 : -1074;
  const int order = e - 1 < 0 ? compare_with_fraction(2 * m + 1, 1 - e, p, p_end, r, r_end, point)
                              : compare_with_integer(2 * m + 1, e - 1, p, p_end, r, r_end, point);
  const bool up = order > 0 || (order == 0 && (below & 1));
  return below + (up ? 1 : 0);
}

// floor(log10(2^e)) for |e| <= 1200 (checked against exact powers).
int floor_log10_pow2(int e) { return ((e * 78913 + (400 << 18)) >> 18) - 400; }

// m x 2^e x 10^s against the halfway point q + 1/2: -1, 0 or 1. Twice both
// sides, brought to the same powers of two and five.
int compare_with_midpoint(uint64_t m, int e, int s, uint64_t q) {
  BigInt value(m), half_point(q);
  half_point.mul_add(2, 1);
  if (s >= 0) {
    value.mul_pow5(s);
  } else {
    half_point.mul_pow5(-s);
  }
  const int t = 1 + e + s;
  if (t >= 0) {
    value.shift_left(t);
  } else {
    half_point.shift_left(-t);
  }
  return compare(value, half_point);
}

// m x 2^e x 10^s rounded to an integer, ties to even, for the s past the
// table (x below 10^-290, so that e + s < 0): exactly, as m x 5^s shifted.
uint64_t round_scaled_exactly(uint64_t m, int e, int s) {
  BigInt value(m);
  value.mul_pow5(s);
  const int t = -(e + s);
  const uint64_t q = value.split_at(t).lo;
  BigInt half(1);
  half.shift_left(t - 1);
  const int order = compare(value, half);
  return q + (order > 0 || (order == 0 && (q & 1)) ? 1 : 0);
}

// m x 2^e x 10^s rounded to an integer, ties to even; m != 0 and the result
// below 10^19.
//
// With T the table's entry for 5^s and T' its true value, T <= T' < T + 1:
// the product of T' and m, normalised to [2^63, 2^64), lies within 2^64 of
// the product with T, so only a fraction within that of one half is in doubt;
// it is then compared with the halfway point exactly.
uint64_t round_scaled(uint64_t m, int e, int s) {
  if (s > kPow5MaxExp) return round_scaled_exactly(m, e, s);
  const unsigned lz = leading_zeros(m);
  const uint64_t mn = m << lz;
  const Pow5 &t = kPow5[s - kPow5MinExp];
  uint64_t p2, p1, p0, mid;
  mul_64x64(mn, t.lo, &mid, &p0);
  mul_64x64(mn, t.hi, &p2, &p1);
  p1 += mid;
  p2 += p1 < mid ? 1 : 0;
  // value = p2:p1:p0 / 2^sh; with the product brought to [2^191, 2^192)
  // and the value in [1, 10^19), sh is in [128, 191].
  int sh = 127 - floor_log2_pow5(s) - s - (e - static_cast<int>(lz));
  if ((p2 >> 63) == 0) {
    p2 = (p2 << 1) | (p1 >> 63);
    p1 = (p1 << 1) | (p0 >> 63);
    p0 <<= 1;
    ++sh;
  }
  const unsigned r = static_cast<unsigned>(sh - 128);
  // The integer part, and the fraction as 128 bits f_hi:f_lo and the bits
  // below them; the error is then below 2^65 - r units of f_lo.
  uint64_t q = p2, f_hi = p1, f_lo = p0, below = 0;
  if (r != 0) {
    q = p2 >> r;
    f_hi = (p2 << (64 - r)) | (p1 >> r);
    f_lo = (p1 << (64 - r)) | (p0 >> r);
    below = p0 & ((uint64_t{1} << r) - 1);
  }
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  const bool above_half = f_hi > kHalf || (f_hi == kHalf && (f_lo | below) != 0);
  const bool at_half = f_hi == kHalf && (f_lo | below) == 0;
  if (s >= 0 && s <= 55) return q + (above_half || (at_half && (q & 1)) ? 1 : 0);  // the entry is exact
  if (f_hi < kHalf - 2) return q;  // below one half even with the error
  if (above_half) return q + 1;
  const int order = compare_with_midpoint(m, e, s, q);
  return q + (order > 0 || (order == 0 && (q & 1)) ? 1 : 0);
}

}  // namespace

double decimal_to_double(bool negative, const char *int_begin, const char *int_end,
                         const char *frac_begin, const char *frac_end, int64_t exp10) {
  const uint64_t sign = negative ? kSignBit : 0;
  // The significant digits run from [ip, int_end) on through [fp, frac_end);
  // value = 0.<significant digits> x 10^point.
  const char *ip = int_begin;
  while (ip != int_end && *ip == '0') ++ip;
  const char *fp = frac_begin;
  int64_t point;
  if (ip != int_end) {
    point = int_end - ip;
  } else {
    while (fp != frac_end && *fp == '0') ++fp;
    point = -(fp - frac_begin);
  }
  if (exp10 > kExp10Clamp) exp10 = kExp10Clamp;
  if (exp10 < -kExp10Clamp) exp10 = -kExp10Clamp;
  point += exp10;

  uint64_t w = 0;
  int n = 0;
  const char *p = ip, *r = fp;
  const auto take = [&w, &n](const char *&q, const char *end) {
    for (; end - q >= 8 && n + 8 <= kFastDigits; q += 8, n += 8) w = w * 100000000 + eight_digits(q);
    for (; q != end && n < kFastDigits; ++q, ++n) w = w * 10 + digit(*q);
  };
  take(p, int_end);
  if (p == int_end) take(r, frac_end);
  if (w == 0) return from_bits(sign);
  const bool truncated = !all_zeros(p, int_end) || !all_zeros(r, frac_end);

  // value is w x 10^q, or inside (w, w + 1) x 10^q when truncated.
  const int64_t q64 = point - n;
  if (q64 > kPow5MaxExp) return from_bits(sign | kInfBits);       // >= 10^309
  if (q64 < kPow5MinExp) return from_bits(sign);                  // < 10^-324
  int q = static_cast<int>(q64);
  // 'bits' is then the result or, when undecided, the double below the
  // halfway point next to the value.
  uint64_t bits;
  if (eisel_lemire_first_product(w, q, &bits)) {
    // Rounding is monotone and w + 1 < w (1 + 10^-18), far less than an ulp
    // apart: the value rounds to 'bits' or to the double above.
    uint64_t bits_above;
    if (!truncated || (eisel_lemire_first_product(w + 1, q, &bits_above) && bits_above == bits))
      return from_bits(sign | bits);
  } else if (!truncated && q < 0 && w % 10 == 0) {
    // A halfway case such as 9007199254740993.0: without its trailing zeros
    // the power of five may be exact.
    while (q < 0 && w % 10 == 0) {
      w /= 10;
      ++q;
    }
    if (eisel_lemire(w, q, &bits)) return from_bits(sign | bits);
  }
  return from_bits(sign | decide_by_digits(bits, ip, int_end, fp, frac_end, point));
}

uint64_t short_decimal_bits(uint64_t w, int64_t exp10) {
  if (w == 0) return 0;
  if (exp10 == 0 && w < (uint64_t{1} << 53)) {  // exact: shifted into place
    const unsigned lz = leading_zeros(w);
    return (static_cast<uint64_t>(1085 - lz) << 52) + (w << (lz - 11));
  }
  if (exp10 < kPow5MinExp || exp10 > kPow5MaxExp) return kUndecided;
  uint64_t bits;
  return eisel_lemire_first_product(w, static_cast<int>(exp10), &bits) ? bits : kUndecided;
}

size_t significant_digits(double x, int count, char *digits, int *exp10) {
  const uint64_t bits = bits_of(x) & ~kSignBit;
  if (bits == 0) {
    digits[0] = '0';
    *exp10 = 0;
    return 1;
  }
  const uint64_t biased = bits >> 52;
  const uint64_t m = biased ? (bits & kFracMask) | (uint64_t{1} << 52) : bits;
  const int e = biased ? static_cast<int>(biased) - 1075 : -1074;
  // x = m x 2^e; k is floor(log10 x) or one less, and q = x x 10^(count-1-k)
  // rounded has 'count' digits, or more when k is the one less.
  int k = floor_log10_pow2(e + 63 - static_cast<int>(leading_zeros(m)));
  uint64_t q = round_scaled(m, e, count - 1 - k);
  if (q > kPow10[count]) q = round_scaled(m, e, count - 1 - ++k);
  if (q == kPow10[count]) {  // rounded up to the next power of ten
    q = kPow10[count - 1];
    ++k;
  }
  *exp10 = k;
  std::to_chars(digits, digits + count, q);
  size_t n = static_cast<size_t>(count);
  while (n > 1 && digits[n - 1] == '0') --n;
  return n;
}

}  // namespace numeric
