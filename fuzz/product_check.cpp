// product_check [MILLIONS]: numeric::extended_product, and extended_product_by
// for the gain 1.1 (the product of the real analog write), against the exact two-step rounding and against the x87
// unit in 64-bit precision, over MILLIONS (default 1) million pairs of each
// kind: random bits, times the gain 1.1, subnormals, near overflow, and
// pairs built so that the exact product lies on or next to a tie of the
// 64-bit or of the final rounding. The pairs come from a fixed generator
// state, so every run checks the same ones. Exit code 1 on a disagreement.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "numeric/numeric.h"
#include "oracle.h"

namespace {

// splitmix64: small, and the same on every system.
struct Generator {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
  double sign() { return next() & 1 ? -1.0 : 1.0; }
};

constexpr uint64_t kFrac = (uint64_t{1} << 52) - 1;
constexpr uint64_t kGainBits = 0x3FF199999999999Au;  // 1.1

double make(uint64_t sign, int biased, uint64_t frac) {
  return oracle::from_bits(sign << 63 | static_cast<uint64_t>(biased) << 52 | (frac & kFrac));
}

struct Tally {
  const char *kind;
  uint64_t checked = 0;
  uint64_t differs_from_one_rounding = 0;  // shows the double rounding was reached
  uint64_t failures = 0;
};

void check(Tally &tally, double a, double b) {
  ++tally.checked;
  const double got = numeric::extended_product(a, b);
  const double exact = oracle::two_step_product(a, b);
  bool ok = oracle::same(got, exact);
  if (oracle::bits(b) == kGainBits) ok = ok && oracle::same(numeric::extended_product_by<kGainBits>(a), exact);
#ifdef ORACLE_HAS_X87
  const double x87 = oracle::x87_product(a, b);
  ok = ok && (std::isnan(a) && std::isnan(b) ? std::isnan(got) : oracle::bits(got) == oracle::bits(x87));
#else
  const double x87 = exact;
#endif
  if (!oracle::same(exact, a * b)) ++tally.differs_from_one_rounding;
  if (!ok && tally.failures++ < 10)
    std::printf("%s: %s * %s gives %s; exact two-step %s, x87 %s\n", tally.kind, oracle::shown(a).c_str(),
                oracle::shown(b).c_str(), oracle::shown(got).c_str(), oracle::shown(exact).c_str(),
                oracle::shown(x87).c_str());
}

// Modular inverse of an odd number modulo 2^64.
uint64_t inverse(uint64_t odd) {
  uint64_t x = odd;
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}

// A pair whose exact product has 'length' bits (105 or 106), lies 'shift'
// bits into the subnormals (0: a normal result) and whose bits below the
// final rounding place are 'pattern' (a multiple of 2^z, z = drop - 52).
bool constructed(Generator &g, int length, int shift, oracle::u128 pattern, double *a, double *b) {
  const int drop = length - 53 + shift;  // bits the final rounding drops
  const int z = drop - 52;               // trailing zeros of a's significand
  if (z < 0 || z > 40 || pattern % (oracle::u128{1} << z) != 0) return false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const uint64_t odd = (g.next() & ((uint64_t{1} << (52 - z)) - 1)) | (uint64_t{1} << (52 - z)) | 1;
    const uint64_t ma = odd << z;
    const uint64_t mb = (uint64_t{1} << 52) | ((static_cast<uint64_t>(pattern >> z) * inverse(odd)) & kFrac);
    if (oracle::bit_length(oracle::u128{ma} * mb) != length) continue;
    // The product's leading bit: ua + ub + (length - 105), with ua, ub the exponents of a and b.
    int top;
    if (shift > 0) {
      top = -1022 - shift;
    } else {
      const int r = g.between(0, 9);
      top = r == 0 ? 1023 : r == 1 ? -1022 : g.between(-1022, 1023);
    }
    const int sum = top - (length - 105);
    const int lo = sum - 1023 > -1022 ? sum - 1023 : -1022, hi = sum + 1022 < 1023 ? sum + 1022 : 1023;
    if (lo > hi) continue;
    const int ua = g.between(lo, hi), ub = sum - ua;
    *a = g.sign() * std::ldexp(static_cast<double>(ma), ua - 52);
    *b = g.sign() * std::ldexp(static_cast<double>(mb), ub - 52);
    return true;
  }
  return false;
}

// A significand A whose product with the gain's (2 x an odd number) has
// 'length' bits and, below the final rounding place, the even bits 'low'.
bool gain_tie(Generator &g, int length, uint64_t low, double *a) {
  const uint64_t odd = ((kGainBits & kFrac) | (uint64_t{1} << 52)) >> 1;
  const int drop = length - 53;
  const uint64_t mask = (uint64_t{1} << (drop - 1)) - 1;
  const uint64_t ma = (uint64_t{1} << 52) | (g.next() & kFrac & ~mask) | ((low >> 1) * inverse(odd) & mask);
  if (oracle::bit_length(oracle::u128{ma} * (odd << 1)) != length) return false;
  *a = g.sign() * std::ldexp(static_cast<double>(ma), g.between(-1000, 1000) - 52);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const long millions = argc > 1 ? std::atol(argv[1]) : 1;
  if (millions <= 0) {
    std::fprintf(stderr, "usage: %s [MILLIONS]\n", argv[0]);
    return 2;
  }
  const uint64_t n = static_cast<uint64_t>(millions) * 1000000u;
  Generator g{0x0123456789ABCDEFu};
  Tally random{"random bits"}, gain{"times 1.1"}, subnormal{"subnormal operand"},
      tiny{"product near the subnormal range"}, huge{"product near overflow"}, tie64{"tie at 64 bits"},
      tie53{"tie at the final rounding"}, near53{"next to a final tie, decided by the 64-bit rounding"},
      gain_near{"times 1.1, within the 64-bit rounding of a final tie"};

  for (uint64_t i = 0; i < n; ++i) {
    const double a = oracle::from_bits(g.next()), b = oracle::from_bits(g.next());
    check(random, a, b);
    check(gain, a, 1.1);
    const double s = make(g.next() & 1, 0, g.next());
    check(subnormal, s, i & 1 ? 1.1 : oracle::from_bits(g.next()));
    check(subnormal, oracle::from_bits(g.next()), s);
    // Exponents that put the product around 2^-1022 .. 2^-1075.
    const int ea = g.between(1, 1000), eb = 1023 + 1023 - 1022 - ea - g.between(-2, 56);
    if (eb >= 1 && eb <= 2046) check(tiny, make(g.next() & 1, ea, g.next()), make(g.next() & 1, eb, g.next()));
    check(tiny, make(g.next() & 1, g.between(1, 60), g.next()), 1.1);
    // And around the largest double.
    const int fa = g.between(1023, 2046), fb = 2047 + 1023 - fa - g.between(0, 2);
    if (fb >= 1 && fb <= 2046) check(huge, make(g.next() & 1, fa, g.next()), make(g.next() & 1, fb, g.next()));
    check(huge, make(g.next() & 1, 2046, g.next()), 1.1);

    // Ties. The bits below the final rounding place (drop of them) decide it;
    // the 64-bit rounding drops the lowest length - 64.
    const int length = 105 + static_cast<int>(g.next() & 1);
    const int shift = g.between(0, 3) == 0 ? g.between(1, 30) : 0;
    const int drop = length - 53 + shift, drop64 = length - 64;
    const oracle::u128 half = oracle::u128{1} << (drop - 1), unit64 = oracle::u128{1} << drop64;
    const int z = drop - 52;
    const oracle::u128 grain = oracle::u128{1} << z;
    double a2, b2;
    // Exactly halfway at 64 bits, the bits above random.
    const oracle::u128 above = (oracle::u128{g.next()} << 64 | g.next()) % (oracle::u128{1} << drop) / unit64 * unit64;
    if (z < drop64 && constructed(g, length, shift, above + unit64 / 2, &a2, &b2)) check(tie64, a2, b2);
    // Exactly halfway at the final place.
    if (constructed(g, length, shift, half, &a2, &b2)) check(tie53, a2, b2);
    // Just above or below halfway by less than the 64-bit rounding can see
    // (or, from below, exactly halfway at 64 bits).
    if (z < drop64) {
      const oracle::u128 r = grain * (1 + g.next() % static_cast<uint64_t>(unit64 / grain));
      if (r < unit64 && constructed(g, length, shift, half + r, &a2, &b2)) check(near53, a2, b2);
      if (constructed(g, length, shift, half - r, &a2, &b2)) check(near53, a2, b2);
    }

    // Times the gain, the bits below the final place within 2^(drop - 10) of one half.
    const int gain_length = 105 + static_cast<int>(g.next() & 1), gain_drop = gain_length - 53;
    const uint64_t zone = uint64_t{1} << (gain_drop - 10);
    const uint64_t low = ((uint64_t{1} << (gain_drop - 1)) - zone + g.next() % (2 * zone + 1)) & ~uint64_t{1};
    double a3;
    if (gain_tie(g, gain_length, low, &a3)) check(gain_near, a3, 1.1);
  }

  bool failed = false;
  for (const Tally *t : {&random, &gain, &subnormal, &tiny, &huge, &tie64, &tie53, &near53, &gain_near}) {
    std::printf("%-52s %10llu pairs, %9llu where one rounding differs, %llu disagreements\n", t->kind,
                static_cast<unsigned long long>(t->checked),
                static_cast<unsigned long long>(t->differs_from_one_rounding),
                static_cast<unsigned long long>(t->failures));
    failed = failed || t->failures > 0;
  }
#ifndef ORACLE_HAS_X87
  std::printf("(no x87 unit here: against the exact two-step rounding only)\n");
#endif
  return failed ? 1 : 0;
}
