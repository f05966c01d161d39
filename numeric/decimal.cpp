// Decimal to double, correctly rounded with integer arithmetic only.
//
// The fast path multiplies the first 19 significant digits by a 128-bit
// power of five and rounds the product directly whenever the error of the
// truncated power cannot reach a halfway point; digits beyond the 19th are
// covered by converting both ends of their interval. The few inputs left
// undecided go to an exact big-decimal conversion.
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
// might change the rounding.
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
    if (!exact && ((low == half && b == 0) || (low == half - 1 && b >= ~uint64_t{0} - 1)))
      return false;
  }

  const uint64_t kept = drop == 64 ? 0 : a >> drop;
  // Inexact here means no halfway point is within reach: low's side decides.
  const bool up = exact ? low > half || (low == half && (b != 0 || c != 0 || (kept & 1)))
                        : low >= half;
  uint64_t m = kept + (up ? 1 : 0);
  if (biased < 1) {  // subnormal; a carry to 2^52 makes the smallest normal
    *bits = m;
    return true;
  }
  if (m == uint64_t{1} << 53) {
    m >>= 1;
    ++biased;
  }
  *bits = biased >= 0x7FF ? kInfBits : (static_cast<uint64_t>(biased) << 52) | (m & kFracMask);
  return true;
}

// An exact decimal: 0.d[0]d[1]...d[nd-1] x 10^dp, and when 'trunc' some
// nonzero digits below the last one kept. 800 digits hold every halfway
// point between doubles (at most 767 significant digits) with room to
// spare, so the rounding decided from them and 'trunc' is exact.
class BigDecimal {
 public:
  BigDecimal(const char *p, const char *p_end, const char *r, const char *r_end, int64_t point) {
    for (; p != p_end; ++p) push(*p);
    for (; r != r_end; ++r) push(*r);
    trim();
    if (nd_ == 0) return;
    if (point > 400) point = 400;
    if (point < -400) point = -400;
    dp_ = static_cast<int>(point);
  }

  // The correctly rounded double, as bits without the sign.
  uint64_t to_bits() {
    if (nd_ == 0 || dp_ < -330) return 0;
    if (dp_ > 310) return kInfBits;
    // Binary shifts that keep the value below 10^-dp in range: 2^kShift[n] <= 10^n.
    static constexpr unsigned kShift[] = {1, 3, 6, 9, 13, 16, 19, 23, 26};
    int exp2 = 0;
    while (dp_ > 0) {
      const unsigned n = dp_ >= 9 ? 27 : kShift[dp_];
      shift_right(n);
      exp2 += static_cast<int>(n);
    }
    while (dp_ < 0 || (dp_ == 0 && d_[0] < 5)) {
      const unsigned n = -dp_ >= 9 ? 27 : kShift[-dp_];
      shift_left(n);
      exp2 -= static_cast<int>(n);
    }
    // Now value = 0.d... x 2^exp2 with 0.d... in [1/2, 1): its leading bit is 2^(exp2 - 1).
    int lead = exp2 - 1;
    if (lead < -1022) {  // subnormal: fix the exponent, lose leading bits
      for (int n = -1022 - lead; n > 0; n -= 60) shift_right(n > 60 ? 60u : static_cast<unsigned>(n));
      lead = -1022;
    }
    if (lead > 1023) return kInfBits;
    shift_left(53);
    uint64_t m = rounded_integer();
    if (m == uint64_t{1} << 53) {
      m >>= 1;
      if (++lead > 1023) return kInfBits;
    }
    if (m < uint64_t{1} << 52) return m;
    return (static_cast<uint64_t>(lead + 1023) << 52) | (m & kFracMask);
  }

 private:
  static constexpr int kCap = 800;

  void push(char c) {
    if (nd_ < kCap) {
      d_[nd_++] = static_cast<unsigned char>(c - '0');
    } else if (c != '0') {
      trunc_ = true;
    }
  }

  void trim() {
    while (nd_ > 0 && d_[nd_ - 1] == 0) --nd_;
    if (nd_ == 0) dp_ = 0;
  }

  // Divide by 2^k, 1 <= k <= 60.
  void shift_right(unsigned k) {
    int r = 0, w = 0;
    uint64_t n = 0;
    while ((n >> k) == 0) {
      if (r >= nd_) {
        if (n == 0) {
          nd_ = 0;
          return;
        }
        while ((n >> k) == 0) {
          n *= 10;
          ++r;
        }
        break;
      }
      n = n * 10 + d_[r++];
    }
    dp_ -= r - 1;
    const uint64_t mask = (uint64_t{1} << k) - 1;
    for (; r < nd_; ++r) {
      d_[w++] = static_cast<unsigned char>(n >> k);
      n = (n & mask) * 10 + d_[r];
    }
    while (n > 0) {
      const uint64_t dig = n >> k;
      n &= mask;
      if (w < kCap) {
        d_[w++] = static_cast<unsigned char>(dig);
      } else if (dig > 0) {
        trunc_ = true;
      }
      n *= 10;
    }
    nd_ = w;
    trim();
  }

  // Multiply by 2^k, 1 <= k <= 60.
  void shift_left(unsigned k) {
    unsigned char out[kCap + 20];  // 2^60 < 10^19: at most 19 new leading digits
    int pos = kCap + 20;
    uint64_t n = 0;
    for (int r = nd_ - 1; r >= 0; --r) {
      n += static_cast<uint64_t>(d_[r]) << k;
      const uint64_t quo = n / 10;
      out[--pos] = static_cast<unsigned char>(n - quo * 10);
      n = quo;
    }
    while (n > 0) {
      const uint64_t quo = n / 10;
      out[--pos] = static_cast<unsigned char>(n - quo * 10);
      n = quo;
    }
    const int len = kCap + 20 - pos;
    dp_ += len - nd_;
    const int keep = len < kCap ? len : kCap;
    for (int i = 0; i < keep; ++i) d_[i] = out[pos + i];
    for (int i = keep; i < len; ++i) trunc_ = trunc_ || out[pos + i] != 0;
    nd_ = keep;
    trim();
  }

  // The integer part, rounded to nearest even by the digits after it.
  uint64_t rounded_integer() const {
    uint64_t n = 0;
    int i = 0;
    for (; i < dp_ && i < nd_; ++i) n = n * 10 + d_[i];
    for (; i < dp_; ++i) n *= 10;
    const int at = dp_;
    if (at < 0 || at >= nd_) return n;
    bool up;
    if (d_[at] == 5 && at + 1 == nd_) {
      up = trunc_ || (at > 0 && (d_[at - 1] & 1));
    } else {
      up = d_[at] >= 5;
    }
    return n + (up ? 1 : 0);
  }

  unsigned char d_[kCap];
  int nd_ = 0;
  int dp_ = 0;
  bool trunc_ = false;
};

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
  for (; p != int_end && n < kFastDigits; ++p, ++n) w = w * 10 + digit(*p);
  if (p == int_end)
    for (; r != frac_end && n < kFastDigits; ++r, ++n) w = w * 10 + digit(*r);
  if (w == 0) return from_bits(sign);
  bool truncated = false;
  for (; p != int_end && !truncated; ++p) truncated = *p != '0';
  for (; r != frac_end && !truncated; ++r) truncated = *r != '0';

  // value is w x 10^q, or inside (w, w + 1) x 10^q when truncated.
  const int64_t q64 = point - n;
  if (q64 > kPow5MaxExp) return from_bits(sign | kInfBits);       // >= 10^309
  if (q64 < kPow5MinExp) return from_bits(sign);                  // < 10^-324
  int q = static_cast<int>(q64);
  uint64_t bits;
  if (eisel_lemire(w, q, &bits)) {
    uint64_t bits_above;
    if (!truncated || (eisel_lemire(w + 1, q, &bits_above) && bits_above == bits))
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
  BigDecimal exact(ip, int_end, fp, frac_end, point);
  return from_bits(sign | exact.to_bits());
}

}  // namespace numeric
