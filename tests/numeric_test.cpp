// The number primitives: rounding to int32, the extended-precision product,
// binary and decimal conversion to double. The C library's strtod and the
// x87 unit serve as oracles here only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fp_mode.h"
#include "numeric/digits.h"
#include "numeric/numeric.h"
#include "numeric/wide.h"

namespace {

using numeric::bits_of;
using numeric::from_bits;

// The hexadecimal form shows the exact bits of a mismatch, while 17 significant digits make it
// readable and still identify one double.
std::string hex(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a (%.17g)", x, x);
  return buf;
}

// Same bits, or both NaN.
::testing::AssertionResult same_double(double expected, double actual) {
  // Comparing bits rather than values makes 0.0 and -0.0 differ, which == would not. NaNs match
  // whatever their sign or payload, so a test that cares about either must check it separately.
  if (bits_of(expected) == bits_of(actual) || (std::isnan(expected) && std::isnan(actual)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << hex(expected) << ", got " << hex(actual);
}

// A number in [0, n) from rng.
size_t below(std::mt19937_64 &rng, size_t n) { return static_cast<size_t>(rng() % n); }

// The row's name becomes the suffix of the generated test's name, so within a suite it must be
// unique and made of letters, digits or underscores.
template <typename Row>
std::string row_name(const ::testing::TestParamInfo<Row> &info) {
  return info.param.name;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kMinSub = 0x1p-1074;
// All 52 fraction bits are set and there is no implied leading one, which puts this value exactly
// one kMinSub below kMinNormal.
const double kMaxSub = 0x0.fffffffffffffp-1022;
const double kMinNormal = 0x1p-1022;

// ---------------------------------------------------------------- round_to_int32

struct RoundRow {
  // When ok is false the value column is ignored; the test then expects the output to be
  // untouched.
  const char *name;
  double x;
  bool ok;
  int32_t value;
};

class RoundToInt32 : public ::testing::TestWithParam<RoundRow> {};

TEST_P(RoundToInt32, RoundsHalfToEvenWithinRange) {
  const RoundRow &row = GetParam();
  // A mark that no row uses as its result, so that a write on the rejecting path shows.
  int32_t out = 12345;
  EXPECT_EQ(row.ok, numeric::round_to_int32(row.x, &out));
  EXPECT_EQ(row.ok ? row.value : 12345, out) << "rejected values leave *out alone";
  // The second form has no flag: it returns INT32_MIN for a rejected input, the same value that
  // the valid row Min gives. Only round_to_int32 can tell the two apart.
  EXPECT_EQ(row.ok ? row.value : INT32_MIN, numeric::round_to_int32_or_indefinite(row.x));
}

// The range is judged after rounding, and ties to even make its ends uneven. 2147483647.5 ties to
// 2147483648 and is rejected, while -2147483648.5 ties to -2147483648 and is accepted. A check
// made on the unrounded value against the integer limits would get the second one wrong.
INSTANTIATE_TEST_SUITE_P(
    Rows, RoundToInt32,
    ::testing::Values(
        RoundRow{"Zero", 0.0, true, 0}, RoundRow{"NegativeZero", -0.0, true, 0},
        RoundRow{"HalfToEvenZero", 0.5, true, 0}, RoundRow{"MinusHalfToEvenZero", -0.5, true, 0},
        RoundRow{"OneAndHalfUp", 1.5, true, 2}, RoundRow{"TwoAndHalfDown", 2.5, true, 2},
        RoundRow{"MinusTwoAndHalf", -2.5, true, -2}, RoundRow{"MinusThreeAndHalf", -3.5, true, -4},
        RoundRow{"JustBelowHalf", 0.49999999999999994, true, 0},
        RoundRow{"JustAboveHalf", 0.50000000000000011, true, 1},
        RoundRow{"Subnormal", kMinSub, true, 0}, RoundRow{"NegativeSubnormal", -kMinSub, true, 0},
        RoundRow{"Max", 2147483647.0, true, INT32_MAX},
        RoundRow{"MaxPlusHalfOverflows", 2147483647.5, false, 0},
        RoundRow{"MaxPlusJustBelowHalf", 2147483647.4999998, true, INT32_MAX},
        RoundRow{"BelowMaxHalfToEven", 2147483646.5, true, 2147483646},
        RoundRow{"Min", -2147483648.0, true, INT32_MIN},
        RoundRow{"MinMinusHalfToEvenMin", -2147483648.5, true, INT32_MIN},
        RoundRow{"MinMinusJustAboveHalf", -2147483648.5000005, false, 0},
        RoundRow{"MinMinusOne", -2147483649.0, false, 0},
        RoundRow{"TwoPow31", 2147483648.0, false, 0}, RoundRow{"TwoPow52PlusOne", 4503599627370497.0, false, 0},
        RoundRow{"TwoPow63", 0x1p63, false, 0}, RoundRow{"Huge", 1e300, false, 0},
        RoundRow{"Infinity", kInf, false, 0}, RoundRow{"MinusInfinity", -kInf, false, 0},
        RoundRow{"NaN", kNan, false, 0}, RoundRow{"NegativeNaN", -kNan, false, 0},
        RoundRow{"ThreeQuartersUp", 0.75, true, 1}, RoundRow{"MinusOneAndHalfToEven", -1.5, true, -2},
        RoundRow{"TwoPow52IsExact", 0x1p52, false, 0}, RoundRow{"MaxMinusHalfToEven", 2147483646.5, true, 2147483646},
        RoundRow{"NegativeSubHalf", -0.49999999999999994, true, 0}),
    row_name<RoundRow>);

// Against the C library's nearest-even rounding over magnitudes around the
// range, halves and quarters included.
TEST(RoundToInt32Oracle, MatchesNearbyint) {
  // The fixed seed gives the same inputs on every run, so a reported mismatch can be reproduced.
  std::mt19937_64 rng(31);
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    double x;
    // Case 0 takes biased exponents 1000 to 1059, magnitudes from 2^-23 to just under 2^37. Case 1
    // steps in quarters across twice the int32 range. The last two stay close to the ends, from 2
    // below to 1.75 above, again in quarters so that exact ties are frequent.
    switch (i % 4) {
      case 0: x = from_bits((static_cast<uint64_t>(1000 + rng() % 60) << 52) | (rng() & ((uint64_t{1} << 52) - 1))); break;
      case 1: x = static_cast<double>(static_cast<int64_t>(rng() % (uint64_t{1} << 35)) - (int64_t{1} << 34)) / 4; break;
      case 2: x = static_cast<double>(INT32_MAX) + static_cast<double>(static_cast<int64_t>(rng() % 16) - 8) / 4; break;
      default: x = static_cast<double>(INT32_MIN) + static_cast<double>(static_cast<int64_t>(rng() % 16) - 8) / 4; break;
    }
    // Negating also moves the samples around one end of the range to the other, for example those
    // around INT32_MIN to around 2^31, just outside.
    if (rng() & 1) x = -x;
    // nearbyint follows the thread's rounding mode, so the comparison holds while that mode is
    // round to nearest, ties to even.
    const double r = std::nearbyint(x);
    const bool in_range = r >= -2147483648.0 && r <= 2147483647.0;
    int32_t got = 12345;
    const bool ok = numeric::round_to_int32(x, &got);
    // The counter advances on each mismatch but only the first nine are printed, which keeps a
    // broken build's output short while the final count stays complete.
    if ((ok != in_range || (ok && got != static_cast<int32_t>(r))) && ++mismatches < 10)
      ADD_FAILURE() << hex(x) << ": ok " << ok << " value " << got;
  }
  EXPECT_EQ(0, mismatches);
}

// ---------------------------------------------------------------- extended_product

struct ProductRow {
  // The expected value is what rounding first to a 64-bit significand and then to a double gives,
  // which can differ from the plain double product in the last bit.
  const char *name;
  double a, b, expected;
};

class ExtendedProduct : public ::testing::TestWithParam<ProductRow> {};

TEST_P(ExtendedProduct, MatchesTheRow) {
  const ProductRow &row = GetParam();
  EXPECT_TRUE(same_double(row.expected, numeric::extended_product(row.a, row.b)));
  // The sign is tested apart because same_double accepts a NaN of either sign: infinity times zero
  // has to give the NaN with its sign bit set. Payloads are not compared.
  EXPECT_EQ(bits_of(row.expected) >> 63, bits_of(numeric::extended_product(row.a, row.b)) >> 63) << "sign";
}

// Near the bottom of the range the rows are easiest to follow in units of kMinSub. For
// RoundsUpToMinNormal the operand is 2^52 - 1 units and the factor 1 + 2^-52, so the product is
// 2^52 - 2^-52 units, which rounds to 2^52 units, or kMinNormal. MinSubnormalOneAndHalfToEven is
// 1.5 units, a tie between 1 and 2 that goes to the even 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExtendedProduct,
    ::testing::Values(
        ProductRow{"ElevenTimesGain", 11.0, 1.1, 12.100000000000001},
        ProductRow{"TenTimesGain", 10.0, 1.1, 11.0},
        ProductRow{"ThreeTimesGain", 3.0, 1.1, 3.3000000000000003},
        ProductRow{"SevenNanoTimesGain", 7e-9, 1.1, 7.700000000000001e-9},
        // Rounded first to 64 bits, the product lands on a tie that then goes
        // to even; a single rounding to 53 bits would go up.
        ProductRow{"DoubleRounding", 0x1.2a400000000cp0, 0x1.00000000002p0, 0x1.2a40000000314p0},
        ProductRow{"ZeroKeepsSign", -0.0, 1.1, -0.0},
        ProductRow{"NegativeTimesZero", -3.0, 0.0, -0.0},
        ProductRow{"InfinityTimesZeroIsDefaultNaN", kInf, 0.0, from_bits(0xFFF8000000000000u)},
        ProductRow{"InfinityTimesNegative", kInf, -2.0, -kInf},
        ProductRow{"NaNStaysQuietNaN", from_bits(0x7FF0000000000001u), 1.1, from_bits(0x7FF8000000000001u)},
        ProductRow{"OverflowToInfinity", 1e308, 10.0, kInf},
        ProductRow{"NegativeOverflow", -1e308, 10.0, -kInf},
        ProductRow{"MaxTimesOne", DBL_MAX, 1.0, DBL_MAX},
        ProductRow{"MinSubnormalHalfTiesToZero", kMinSub, 0.5, 0.0},
        ProductRow{"MinSubnormalThreeQuarters", kMinSub, 0.75, kMinSub},
        ProductRow{"MinSubnormalOneAndHalfToEven", kMinSub, 1.5, 2 * kMinSub},
        ProductRow{"SubnormalTimesSubnormal", kMinSub, kMaxSub, 0.0},
        ProductRow{"SubnormalOperand", kMaxSub, 2.0, 0x1.ffffffffffffep-1022},
        ProductRow{"RoundsUpToMinNormal", kMaxSub, 1.0000000000000002, kMinNormal},
        ProductRow{"IntoSubnormals", 1e-300, 1e-20, 1e-320},
        // 2 - 2^-103: all 64 kept bits are ones and the rounding carries out of them.
        ProductRow{"CarryOutOfExtendedSignificand", 0x1.0000000000001p0, 0x1.ffffffffffffep0, 2.0},
        ProductRow{"CarryOutNegative", -0x1.0000000000003p0, 0x1.ffffffffffffap0, -2.0},
        ProductRow{"ProductAboveTwoToMax", 0x1.8p511, 0x1.8p511, 0x1.2p1023},
        ProductRow{"DoubleRoundingTieToInfinity", 0x1.fffffffffffffp511, 0x1.0000000000001p512, kInf},
        ProductRow{"LastNormalBinade", 0x1p-511, 0x1p-511, kMinNormal},
        ProductRow{"TieBelowMinNormalToEven", 0x1.fffffffffffffp-512, 0x1p-511, kMinNormal}),
    row_name<ProductRow>);

// Significands A in [2^52, 2^53) whose product by the significand B lands
// at or next to each place where rounding twice turns: A x B mod 2^53 at
// 2^51 +/- 2^40 (mod 2^52) or at 2^52 +/- 2^41, where the low word of the
// constant-factor form meets a threshold with the top where it is or one
// higher. Random bits come within reach of these once in 2^40 draws.
std::vector<uint64_t> significands_at_rounding_turns(uint64_t b) {
  // The products A x B are multiples of 2^v, so both sides of the congruence are divided by 2^v.
  // That leaves an odd factor, which can be inverted, and a modulus of 2^(53 - v). b must not be
  // zero, for which the count of trailing zeros is undefined; the caller sets bit 52.
  const unsigned v = static_cast<unsigned>(__builtin_ctzll(b));
  const uint64_t odd = b >> v, mask = (uint64_t{1} << (53 - v)) - 1;
  uint64_t inverse = odd;  // of odd, modulo 2^64: each step doubles the bits that hold
  // An odd number times itself is 1 modulo 8, so the starting value is right in 3 bits. The steps
  // give 6, 12, 24, 48 and 96, so 64 bits are covered before the last one.
  for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
  std::vector<uint64_t> out;
  const uint64_t k40 = uint64_t{1} << 40, k41 = k40 << 1, k51 = uint64_t{1} << 51, k52 = k51 << 1;
  // Six places to meet, each approached from 13 neighbouring targets, six on either side and the
  // turn itself.
  for (uint64_t turn : {k51 + k40, k51 - k40, k51 + k52 + k40, k51 + k52 - k40, k52 + k41, k52 - k41})
    for (int64_t d = -6; d <= 6; ++d) {
      // A negative d becomes a huge unsigned number, and the wrapping addition then subtracts as
      // intended; the mask below drops the high bits.
      const uint64_t t = (turn >> v) + static_cast<uint64_t>(d);  // the products reachable nearest the turn
      // The lowest such A and the next three, where the modulus leaves more.
      uint64_t a = (t * inverse) & mask;
      // Adds the smallest multiple of the modulus that brings a to 2^52 or above, leaving its
      // residue and so the product's low bits unchanged. For an odd B the modulus is 2^53, so a
      // residue below 2^52 lands past the upper limit and the loop below takes nothing from it.
      if (a < k52) a += (k52 - a + mask) & ~mask;
      // Steps of the modulus keep the residue; the bound at 2^53 keeps a a valid 53-bit
      // significand.
      for (int i = 0; i < 4 && a < (k52 << 1); ++i, a += mask + 1) out.push_back(a);
    }
  return out;
}

// The constant-factor form against the general one: the rows' operands, the
// edges of its exponent range, products at the rounding turns, and random
// bits, for factors on both sides of 1 and near the ends of the range (its
// constants differ with each).
template <uint64_t kFactorBits>
int product_by_mismatches() {
  // The factor is a template argument because extended_product_by takes it at compile time. It
  // seeds the generator too, so each factor gets its own random inputs.
  const double b = from_bits(kFactorBits);
  std::mt19937_64 rng(kFactorBits);
  std::vector<double> inputs = {0.0, -0.0, 3.0, 11.0, 7e-9, 0x1.2a400000000cp0, kInf, -kInf, kMinSub, kMaxSub,
                                kMinNormal, DBL_MAX, -DBL_MAX, from_bits(0x7FF0000000000001u)};
  for (uint64_t e = 0; e < 0x7FF; e += (e < 8 || e > 0x7F0 || (e > 1010 && e < 1040)) ? 1 : 61)
    for (uint64_t frac : {uint64_t{0}, numeric::kFracMask, rng() & numeric::kFracMask})
      inputs.push_back(from_bits(e << 52 | frac));
  // The factor's significand is its fraction with the implied bit 52 put back. Each resulting A is
  // tried at three biased exponents: 1023 for values from 1 to 2, 1 for the smallest normal
  // binade, and 0x7FD for the one below the top.
  for (uint64_t a : significands_at_rounding_turns((kFactorBits & numeric::kFracMask) | (uint64_t{1} << 52)))
    for (uint64_t e : {uint64_t{1023}, uint64_t{1}, uint64_t{0x7FD}}) inputs.push_back(from_bits(e << 52 | (a & numeric::kFracMask)));
  for (int i = 0; i < 20000; ++i) inputs.push_back(from_bits(rng()));
  int mismatches = 0;
  for (double a : inputs) {
    // The list mostly ignores signs, so trying both here also checks how the sign of x combines
    // with that of the factor.
    for (double x : {a, -a}) {
      // The general product is the reference here; where the x87 oracle test below is built, it is
      // itself held against the hardware.
      const double want = numeric::extended_product(x, b), got = numeric::extended_product_by<kFactorBits>(x);
      if (!same_double(want, got) && ++mismatches < 5)
        ADD_FAILURE() << hex(x) << " * " << hex(b) << ": want " << hex(want) << ", got " << hex(got);
    }
  }
  return mismatches;
}

TEST(ExtendedProductBy, AgreesWithTheGeneralProduct) {
  EXPECT_EQ(0, product_by_mismatches<0x3FF199999999999Au>());   // 1.1, the gain
  EXPECT_EQ(0, product_by_mismatches<0xBFF199999999999Au>());   // -1.1
  // The significand is 2^52 + 2^13, so v is 13 in significands_at_rounding_turns and solutions
  // repeat every 2^40, which lets several A be taken for one target.
  EXPECT_EQ(0, product_by_mismatches<0x3FF0000000002000u>());   // 0x1.00000000002p0
  // The significand is 3 x 2^51, so v is 51 and the modulus shrinks to 4: the extreme case of the
  // search, where the small offsets of 2^40 and 2^41 are shifted out of the target.
  EXPECT_EQ(0, product_by_mismatches<0x3FE8000000000000u>());   // 0.75
  EXPECT_EQ(0, product_by_mismatches<0x3FFFFFFFFFFFFFFEu>());   // 0x1.ffffffffffffep0
  EXPECT_EQ(0, product_by_mismatches<0x7E37E43C8800759Cu>());   // 1e300
  EXPECT_EQ(0, product_by_mismatches<0x01A56E1FC2F8F359u>());   // 1e-300
}

#if FICTDEV_TEST_X87 && LDBL_MANT_DIG == 64
// The x87 product under 64-bit precision and round-to-nearest, stored to a double.
double x87_product(double a, double b) {
  uint16_t old_cw;
  __asm__ volatile("fnstcw %0" : "=m"(old_cw));
  // Clearing 0x0F00 empties the precision and rounding fields, where zero rounding bits mean
  // nearest. Setting 0x0300 then selects the 64-bit significand. The exception masks in the low
  // bits stay as they were.
  const uint16_t cw = static_cast<uint16_t>((old_cw & ~0x0F00u) | 0x0300u);
  double r;
  // Loading the mode, multiplying, storing and restoring the old mode form one asm statement, so
  // no compiler-generated floating-point code can fall between them. The product is rounded to 64
  // bits in the register and a second time by the store to a double, which is the double rounding
  // under test.
  __asm__ volatile("fldcw %3\n\tfldl %1\n\tfmull %2\n\tfstpl %0\n\tfldcw %4"
                   : "=m"(r)
                   : "m"(a), "m"(b), "m"(cw), "m"(old_cw)
                   : "memory", "st");
  return r;
}

// Operands from several regions: any bits, near 1, near the gain, products
// near overflow, products near and inside the subnormal range, subnormal
// operands.
double operand(std::mt19937_64 &rng, int region, bool first) {
  const uint64_t frac = rng() & ((uint64_t{1} << 52) - 1);
  // Takes an unbiased exponent from -1022 to 1023 and pairs it with the random fraction, so the
  // result is always a normal number.
  const auto with_exp = [frac](int e) { return from_bits((static_cast<uint64_t>(e + 1023) << 52) | frac); };
  // Between -2 and 2, drawn anew in each call, so the two operands of a pair vary independently.
  const int spread = static_cast<int>(rng() % 5) - 2;
  // The exponents are chosen for their sum. Region 3 has 509 to 513 on each side, so products fall
  // on both sides of the overflow limit at 2^1024. Region 4 mirrors this around 2^-1022, where
  // subnormals start. Region 5 sums to between -1079 and -1071, around the smallest subnormal
  // 2^-1074.
  switch (region) {
    case 0: {
      uint64_t b;
      // Draws again while the exponent field is all ones, so infinities and NaNs do not appear;
      // the rows above cover those.
      do b = rng(); while (((b >> 52) & 0x7FF) == 0x7FF);
      return from_bits(b);
    }
    case 1: return with_exp(spread);
    case 2: return first ? with_exp(static_cast<int>(rng() % 64) - 20) : 1.1;
    case 3: return with_exp(511 + spread);
    case 4: return with_exp(-511 + spread);
    case 5: return with_exp(-537 + spread + (first ? 0 : -1));
    // The first operand has a zero exponent field and is therefore subnormal, or zero if the
    // fraction is. The second, from 2^-10 up to nearly 2^70, can lift the product back into the
    // normal range.
    default: return first ? from_bits(frac) : with_exp(static_cast<int>(rng() % 80) - 10);
  }
}

TEST(ExtendedProductOracle, MatchesX87UnderExtendedPrecision) {
  std::mt19937_64 rng(1100);
  int mismatches = 0;
  // Seven regions taken in turn, a thousand pairs each.
  for (int i = 0; i < 7 * 1000; ++i) {
    const int region = i % 7;
    double a = operand(rng, region, true), b = operand(rng, region, false);
    if (rng() & 1) a = -a;
    // Swapping lets either position hold the special operand, such as the 1.1 of region 2 or the
    // subnormal of the last region.
    if (rng() & 1) std::swap(a, b);
    const double want = x87_product(a, b), got = numeric::extended_product(a, b);
    if (!same_double(want, got) && ++mismatches < 10)
      ADD_FAILURE() << "region " << region << ": " << hex(a) << " * " << hex(b) << ": want " << hex(want)
                    << ", got " << hex(got);
    // The general path serves every input, also those the inline one takes.
    const double general = numeric::detail::extended_product_general(a, b);
    if (!same_double(want, general) && ++mismatches < 10)
      ADD_FAILURE() << "general path, region " << region << ": " << hex(a) << " * " << hex(b) << ": want "
                    << hex(want) << ", got " << hex(general);
  }
  EXPECT_EQ(0, mismatches);
}
#endif

// ---------------------------------------------------------------- 64 x 64 multiply

// The portable multiply serves targets without a 128-bit type; it is checked
// on rows everywhere and against the native one where there is one.
TEST(Multiply64, PortableFormIsExact) {
  struct Row {
    uint64_t a, b, hi, lo;
  };
  // The expected halves can be checked by hand. (2^64 - 1)^2 is 2^128 - 2^65 + 1, so the high word
  // is 2^64 - 2 and the low word 1, with carries through every partial product. (2^32 - 1)^2 is
  // 2^64 - 2^33 + 1 and still fits in the low word.
  const Row rows[] = {
      {0, ~uint64_t{0}, 0, 0},
      {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0} - 1, 1},
      {uint64_t{1} << 32, uint64_t{1} << 32, 1, 0},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0xFFFFFFFE00000001u},
      {0x1199999999999Au, 0x1FFFFFFFFFFFFFu, 0x23333333333u, 0x332E666666666666u},
  };
  for (const Row &r : rows) {
    uint64_t hi, lo;
    numeric::mul_64x64_portable(r.a, r.b, &hi, &lo);
    EXPECT_EQ(r.hi, hi) << r.a << " * " << r.b;
    EXPECT_EQ(r.lo, lo) << r.a << " * " << r.b;
    // The form picked for this target must give the same rows, whichever implementation stands
    // behind it.
    numeric::mul_64x64(r.a, r.b, &hi, &lo);
    EXPECT_EQ(r.hi, hi) << r.a << " * " << r.b;
    EXPECT_EQ(r.lo, lo) << r.a << " * " << r.b;
  }
#ifdef __SIZEOF_INT128__
  std::mt19937_64 rng(64);
  for (int i = 0; i < 100000; ++i) {
    // The random shift varies the operands' lengths from 64 bits down to a single bit or zero;
    // unshifted draws would nearly all be close to full width.
    const uint64_t a = rng() >> (rng() % 64), b = rng() >> (rng() % 64);
    uint64_t hi, lo;
    numeric::mul_64x64_portable(a, b, &hi, &lo);
    const numeric::uint128_native p = static_cast<numeric::uint128_native>(a) * b;
    ASSERT_EQ(static_cast<uint64_t>(p >> 64), hi) << a << " * " << b;
    ASSERT_EQ(static_cast<uint64_t>(p), lo) << a << " * " << b;
  }
#endif
}

// ---------------------------------------------------------------- binary_to_double

struct BinaryRow {
  // The row stands for m x 2^exp2. A set sticky flag says that the true value lies a little above
  // that, by less than one unit of m.
  const char *name;
  bool negative;
  uint64_t m;
  int64_t exp2;
  bool sticky;
  double expected;
};

class BinaryToDouble : public ::testing::TestWithParam<BinaryRow> {};

TEST_P(BinaryToDouble, RoundsToNearestEven) {
  const BinaryRow &row = GetParam();
  EXPECT_TRUE(same_double(row.expected, numeric::binary_to_double(row.negative, row.m, row.exp2, row.sticky)));
}

// From here on doubles are two apart, so k2p53 + 1 is exactly halfway between two of them.
constexpr uint64_t k2p53 = uint64_t{1} << 53;

// 2^53 + 1 lies between 2^53 and 2^53 + 2 and ties down to the even 2^53, but with sticky set it
// is past the middle and goes up. At the top, DBL_MAX is (2^54 - 2) x 2^970, so m = 2^54 - 1 with
// that exponent is halfway to 2^1024 and the tie goes to infinity. The rows with INT64_MAX and
// INT64_MIN expect saturation, not a wrapped exponent.
INSTANTIATE_TEST_SUITE_P(
    Rows, BinaryToDouble,
    ::testing::Values(
        BinaryRow{"One", false, 1, 0, false, 1.0}, BinaryRow{"MinusOne", true, 1, 0, false, -1.0},
        BinaryRow{"Zero", false, 0, 5, false, 0.0}, BinaryRow{"NegativeZero", true, 0, 5, false, -0.0},
        BinaryRow{"TieToEvenDown", false, k2p53 + 1, 0, false, 0x1p53},
        BinaryRow{"TieToEvenUp", false, k2p53 + 3, 0, false, 0x1p53 + 4},
        BinaryRow{"StickyBreaksTie", false, k2p53 + 1, 0, true, 0x1p53 + 2},
        BinaryRow{"AllOnes64", false, ~uint64_t{0}, 0, false, 0x1p64},
        BinaryRow{"Int64Min", true, uint64_t{1} << 63, 0, false, -0x1p63},
        BinaryRow{"MinSubnormal", false, 1, -1074, false, kMinSub},
        BinaryRow{"HalfMinSubnormalTiesToZero", false, 1, -1075, false, 0.0},
        BinaryRow{"HalfMinSubnormalWithSticky", false, 1, -1075, true, kMinSub},
        BinaryRow{"NegativeUnderflowKeepsSign", true, 1, -1076, true, -0.0},
        BinaryRow{"ThreeQuartersMinSubnormal", false, 3, -1076, false, kMinSub},
        BinaryRow{"MaxSubnormal", false, (uint64_t{1} << 52) - 1, -1074, false, kMaxSub},
        BinaryRow{"TieUpToMinNormal", false, k2p53 - 1, -1075, false, kMinNormal},
        BinaryRow{"MaxDouble", false, k2p53 - 1, 971, false, DBL_MAX},
        BinaryRow{"RoundsUpToInfinity", false, 2 * k2p53 - 1, 970, false, kInf},
        BinaryRow{"HugeExponent", false, 1, INT64_MAX, false, kInf},
        BinaryRow{"TinyExponent", true, ~uint64_t{0}, INT64_MIN, true, -0.0}),
    row_name<BinaryRow>);

// ---------------------------------------------------------------- double_to_single

uint32_t single_bits(float f) {
  uint32_t b;
  // Copying the bytes reads the representation without any conversion, so signed zeros and NaN
  // payloads stay visible to the comparison.
  std::memcpy(&b, &f, sizeof b);
  return b;
}

struct SingleRow {
  const char *name;
  double x;
  uint32_t expected;  // the single's bits
};

class DoubleToSingle : public ::testing::TestWithParam<SingleRow> {};

TEST_P(DoubleToSingle, RoundsToNearestEven) {
  const SingleRow &row = GetParam();
  // Bits are compared rather than values, which is stricter than same_double: here a NaN must also
  // have the right sign and payload.
  EXPECT_EQ(row.expected, single_bits(numeric::double_to_single(row.x))) << std::hex << hex(row.x);
}

// 1 + 2^-24 is halfway between 1 and the next single, and ties to 0x3F800000, whose last bit is
// even; 1 + 3 x 2^-24 ties upwards to 0x3F800002. A double has 29 more fraction bits than a
// single, so the NaN payload bit 0x20000000, bit 29, arrives as bit 0 of 0x7FC00001.
INSTANTIATE_TEST_SUITE_P(
    Rows, DoubleToSingle,
    ::testing::Values(
        SingleRow{"Zero", 0.0, 0}, SingleRow{"NegativeZero", -0.0, 0x80000000u}, SingleRow{"One", 1.0, 0x3F800000u},
        SingleRow{"NearestBelow", 0.7, 0x3F333333u}, SingleRow{"NegativeNearestAbove", -0.1, 0xBDCCCCCDu},
        SingleRow{"TieToEvenDown", 1 + 0x1p-24, 0x3F800000u}, SingleRow{"TieToEvenUp", 1 + 3 * 0x1p-24, 0x3F800002u},
        SingleRow{"JustAboveTie", 1 + 0x1p-24 + 0x1p-52, 0x3F800001u},
        SingleRow{"JustBelowTie", 1 + 3 * 0x1p-24 - 0x1p-52, 0x3F800001u},
        SingleRow{"CarryToNextPower", 2 - 0x1p-25, 0x40000000u},
        SingleRow{"Largest", 0x1.fffffep127, 0x7F7FFFFFu},
        SingleRow{"JustBelowOverflowMidpoint", 0x1.ffffffp127 - 0x1p75, 0x7F7FFFFFu},
        SingleRow{"OverflowMidpointToInfinity", 0x1.ffffffp127, 0x7F800000u},
        SingleRow{"BeyondRange", 1e300, 0x7F800000u}, SingleRow{"NegativeBeyondRange", -1e300, 0xFF800000u},
        SingleRow{"Infinity", kInf, 0x7F800000u}, SingleRow{"NegativeInfinity", -kInf, 0xFF800000u},
        SingleRow{"QuietNaNKeepsPayload", from_bits(0x7FF8000020000000u), 0x7FC00001u},
        SingleRow{"SignalingNaNQuieted", from_bits(0xFFF0000000000001u), 0xFFC00000u},
        SingleRow{"SmallestNormal", 0x1p-126, 0x00800000u},
        SingleRow{"LargestSubnormal", 0x0.fffffep-126, 0x007FFFFFu},
        SingleRow{"TieUpToSmallestNormal", 0x0.ffffffp-126, 0x00800000u},
        SingleRow{"SmallestSubnormal", 0x1p-149, 0x00000001u},
        SingleRow{"SubnormalTieToEven", 0x3p-150, 0x00000002u},
        SingleRow{"HalfSmallestSubnormalTiesToZero", 0x1p-150, 0},
        SingleRow{"JustAboveHalfSmallestSubnormal", 0x1.0000000000001p-150, 0x00000001u},
        SingleRow{"NegativeBelowHalfSmallestSubnormal", -0x1.fffffffffffffp-151, 0x80000000u},
        SingleRow{"DoubleSubnormalIsZero", kMinSub, 0}, SingleRow{"NegativeDoubleSubnormal", -kMaxSub, 0x80000000u}),
    row_name<SingleRow>);

// Against the hardware's conversion under round-to-nearest, over the single
// range, its subnormals and a little beyond both ends.
TEST(DoubleToSingleOracle, MatchesTheHardwareUnderNearest) {
  std::mt19937_64 rng(149);
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    // Unbiased exponents run from -155 to 130. Singles end at 2^-149 below and overflow at 2^128,
    // so both ends are passed by a few binades.
    const uint64_t exponent = static_cast<uint64_t>(1023 - 155 + static_cast<int>(rng() % 286));
    uint64_t frac = rng() & numeric::kFracMask;
    // For a normal single the low 29 bits are rounded away. Clearing the low 28 leaves just the
    // half bit, an exact tie whenever it is set; purely random fractions would almost never
    // produce one.
    if (i % 3 == 0) frac &= ~((uint64_t{1} << (rng() % 30)) - 1);  // short fractions: ties and near-ties
    const double x = from_bits(((rng() & 1) << 63) | (exponent << 52) | frac);
    // Reading through a volatile keeps the compiler from folding the conversion, so the processor
    // does it at run time.
    const volatile double in = x;
    const uint32_t want = single_bits(static_cast<float>(in));
    const uint32_t got = single_bits(numeric::double_to_single(x));
    if (want != got && ++mismatches < 10)
      ADD_FAILURE() << hex(x) << ": want " << std::hex << want << ", got " << got;
  }
  EXPECT_EQ(0, mismatches);
}

// ---------------------------------------------------------------- decimal_to_double

double convert(bool negative, const std::string &int_digits, const std::string &frac_digits, int64_t exp10) {
  // Each digit run is passed as a begin and end pointer, so either may be empty and no terminator
  // marks its end.
  return numeric::decimal_to_double(negative, int_digits.data(), int_digits.data() + int_digits.size(),
                                    frac_digits.data(), frac_digits.data() + frac_digits.size(), exp10);
}

// digits x 10^exp10 converted with the point placed at 'split' digits.
double convert_split(const std::string &digits, int64_t exp10, size_t split) {
  // Each digit moved behind the point is made up for by one in the exponent. "123" with exponent
  // -2 and split 1 becomes "1" and "23" with exponent 0, which is 1.23 both ways. A split of 0 or
  // of the full length leaves one side empty.
  return convert(false, digits.substr(0, split), digits.substr(split),
                 exp10 + static_cast<int64_t>(digits.size() - split));
}

double oracle(const std::string &digits, int64_t exp10) {
  // The text has digits and an exponent but no decimal point, so strtod's result does not depend
  // on the locale's point character.
  return std::strtod((digits + "e" + std::to_string(exp10)).c_str(), nullptr);
}

// The value is int_digits, a point, frac_digits, times 10^exp10; the digit strings hold digits
// alone, with no sign or point.
struct DecimalRow {
  const char *name;
  bool negative;
  const char *int_digits, *frac_digits;
  int64_t exp10;
  double expected;
};

class DecimalToDouble : public ::testing::TestWithParam<DecimalRow> {};

TEST_P(DecimalToDouble, IsCorrectlyRounded) {
  const DecimalRow &row = GetParam();
  EXPECT_TRUE(same_double(row.expected, convert(row.negative, row.int_digits, row.frac_digits, row.exp10)));
}

// 9007199254740993 is 2^53 + 1, an exact tie, so the rows around it need digits far past the 17th
// to be seen. NearTwoMinSubnormals is 9e-324, about 1.82 units of kMinSub, and rounds to 2. The
// rows at the limits of int64_t expect infinity or zero although digit counts have to be combined
// with the exponent, and a zero stays zero under any exponent.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecimalToDouble,
    ::testing::Values(
        DecimalRow{"One", false, "1", "", 0, 1.0},
        DecimalRow{"Tenth", false, "0", "1", 0, 0.1},
        DecimalRow{"EmptySpans", false, "", "", 0, 0.0},
        DecimalRow{"ZerosWithHugeExponent", false, "000", "000", INT64_MAX, 0.0},
        DecimalRow{"NegativeZero", true, "0", "", 0, -0.0},
        DecimalRow{"LeadingFractionZeros", false, "0", "0000000000000000000000001", 25, 1.0},
        DecimalRow{"NineteenNines", false, "9999999999999999999", "", 0, 1e19},
        DecimalRow{"ExactPowerOfTen", false, "1", "", 22, 1e22},
        DecimalRow{"InexactPowerOfTen", false, "1", "", 23, 0x1.52d02c7e14af6p76},
        DecimalRow{"TieToEvenBelow", false, "9007199254740993", "", 0, 0x1p53},
        DecimalRow{"TieToEvenAbove", false, "9007199254740995", "", 0, 0x1p53 + 4},
        DecimalRow{"TieWithTrailingZero", false, "9007199254740993", "0", 0, 0x1p53},
        DecimalRow{"TieWrittenAsFraction", false, "900719925474099", "3", 1, 0x1p53},
        DecimalRow{"JustAboveTie", false, "9007199254740993", "00000000000000000000001", 0, 0x1p53 + 2},
        DecimalRow{"JustBelowTie", false, "9007199254740992", "99999999999999999999999", 0, 0x1p53},
        DecimalRow{"TieAboveOneToEven", false, "1", "00000000000000011102230246251565404236316680908203125", 0, 1.0},
        DecimalRow{"JustAboveTieAboveOne", false, "1", "000000000000000111022302462515654042363166809082031251", 0,
                   0x1.0000000000001p0},
        DecimalRow{"JustBelowTieAboveOne", false, "1", "000000000000000111022302462515654042363166809082031249", 0, 1.0},
        DecimalRow{"TieBelowTwoPow53ToEven", false, "9007199254740991", "5", 0, 0x1p53},
        DecimalRow{"ClassicMaxSubnormal", false, "2", "2250738585072011", -308, kMaxSub},
        DecimalRow{"MinNormal", false, "2", "2250738585072014", -308, kMinNormal},
        DecimalRow{"MinSubnormal", false, "4", "9406564584124654", -324, kMinSub},
        DecimalRow{"BelowHalfMinSubnormal", false, "2", "4703282292062327", -324, 0.0},
        DecimalRow{"AboveHalfMinSubnormal", false, "2", "4703282292062328", -324, kMinSub},
        DecimalRow{"NearTwoMinSubnormals", false, "9", "", -324, 2 * kMinSub},
        DecimalRow{"MaxDouble", false, "1", "7976931348623157", 308, DBL_MAX},
        DecimalRow{"AboveMaxBelowHalf", false, "1", "7976931348623158", 308, DBL_MAX},
        DecimalRow{"OverflowToInfinity", false, "1", "8", 308, kInf},
        DecimalRow{"NegativeOverflow", true, "1", "8", 308, -kInf},
        DecimalRow{"UnderflowToZero", false, "1", "", -400, 0.0},
        DecimalRow{"NegativeUnderflow", true, "1", "", -400, -0.0},
        DecimalRow{"HugeExponent", false, "1", "", INT64_MAX, kInf},
        DecimalRow{"TinyExponent", false, "1", "", INT64_MIN, 0.0},
        DecimalRow{"LongMantissaTinyExponent", false, "123456789012345678901234567890", "", INT64_MIN, 0.0}),
    row_name<DecimalRow>);

// Exact decimal digits of a nonnegative integer, in base 10^9 limbs.
class Decimal {
 public:
  // Limbs are stored lowest first. The do loop runs once even for zero, so there is always a limb
  // for str() to start from.
  explicit Decimal(uint64_t v) {
    do {
      limbs_.push_back(static_cast<uint32_t>(v % kBase));
      v /= kBase;
    } while (v);
  }
  void mul(uint32_t k) {
    uint64_t carry = 0;
    for (uint32_t &l : limbs_) {
      // Cannot overflow: a limb is below 10^9 and k below 2^32, so the product stays under 4.3 x
      // 10^18 and the carry adds little to that.
      const uint64_t t = uint64_t{l} * k + carry;
      l = static_cast<uint32_t>(t % kBase);
      carry = t / kBase;
    }
    // A carry can be larger than one limb when k exceeds 10^9, hence a loop; with the factors 2
    // and 5 used below it appends at most one.
    for (; carry; carry /= kBase) limbs_.push_back(static_cast<uint32_t>(carry % kBase));
  }
  std::string str() const {
    std::string s = std::to_string(limbs_.back());
    for (size_t i = limbs_.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limbs_[i]);
      // Limbs below the top one need their leading zeros: the limbs 5 and 1, lowest first, print
      // as "1000000005" and not "15".
      s += std::string(9 - part.size(), '0') + part;
    }
    return s;
  }

 private:
  // The largest power of ten that fits a 32-bit limb, so that each limb turns into nine decimal
  // digits on its own.
  static constexpr uint64_t kBase = 1000000000;
  std::vector<uint32_t> limbs_;
};

// The point halfway between positive finite x and the next double up, exactly:
// digits x 10^exp10.
struct Halfway {
  std::string digits;
  int64_t exp10;
};

Halfway halfway_above(double x) {
  const uint64_t b = bits_of(x);
  // The shift would bring a set sign bit along, so x must not be negative. Zero works and is
  // treated as a subnormal.
  const int biased = static_cast<int>(b >> 52);
  const uint64_t frac = b & ((uint64_t{1} << 52) - 1);
  // Normal numbers have an implied leading one that must be put back. Subnormals have none and
  // share the exponent of the lowest normal binade, which is why a biased exponent of 0 counts as
  // 1 in the next line.
  const uint64_t m = biased ? frac | (uint64_t{1} << 52) : frac;
  // 1075 is the exponent bias 1023 plus the 52 fraction bits, which makes x equal m x 2^(e + 1).
  // One more is taken off because the halfway point m + 1/2 is written as the integer 2m + 1. For
  // x = 0 this gives 1 x 2^-1075.
  const int e = (biased ? biased : 1) - 1075 - 1;  // halfway = (2m + 1) x 2^e
  Decimal d(2 * m + 1);
  if (e >= 0) {
    for (int i = 0; i < e; ++i) d.mul(2);
    return {d.str(), 0};
  }
  // For a negative e, 2^e equals 5^-e x 10^e, so multiplying by 5 gives exact decimal digits. For
  // x = 1, e is -53 and the digits are those of (2^53 + 1) x 5^53, with a decimal exponent of -53.
  for (int i = 0; i < -e; ++i) d.mul(5);
  return {d.str(), e};
}

// digits - 1 (digits is a positive integer text without leading zeros).
std::string decrement(std::string digits) {
  // Borrows from the right: in "1000" the three zeros turn to nines and the 1 to 0, giving "0999",
  // from which the leading zero is then dropped. The loop relies on some digit being nonzero, or
  // it would run off the front. "1" becomes "0", which is kept.
  size_t i = digits.size();
  while (digits[--i] == '0') digits[i] = '9';
  --digits[i];
  if (digits[0] == '0' && digits.size() > 1) digits.erase(0, 1);
  return digits;
}

double random_double(std::mt19937_64 &rng) {
  uint64_t b;
  // The mask clears the sign, and infinities, NaNs and zero are drawn again, so what remains is
  // positive and finite as halfway_above needs.
  do b = rng() & ~(uint64_t{1} << 63);
  while ((b >> 52) == 0x7FF || b == 0);
  // Every third one from the subnormal range and its edge.
  if (rng() % 3 == 0) b = (b & ((uint64_t{1} << 52) - 1)) | ((rng() % 3) << 52);
  // The step above can leave zero when both fields come out as 0; the smallest subnormal stands in
  // for it.
  return from_bits(b == 0 ? 1 : b);
}

// Neighbouring nonnegative doubles have consecutive bit patterns, also across the edges: kMaxSub
// leads to kMinNormal and DBL_MAX to infinity. It does not hold for negative numbers, -0.0 or
// infinity.
double next_up(double x) { return from_bits(bits_of(x) + 1); }

TEST(DecimalHalfway, ExactTiesGoToEvenAndAnyExcessDecides) {
  std::mt19937_64 rng(767);
  for (int i = 0; i < 1500; ++i) {
    const double x = random_double(rng);
    const double above = next_up(x);
    const Halfway h = halfway_above(x);
    // Of two neighbours exactly one has a zero last bit, and that is the one an exact tie must go
    // to.
    const double even = (bits_of(x) & 1) ? above : x;
    // The split ranges from 0 to the full length inclusive, so the point may stand before, inside
    // or after the digits.
    const size_t split = below(rng, h.digits.size() + 1);
    SCOPED_TRACE(h.digits + "e" + std::to_string(h.exp10));
    ASSERT_TRUE(same_double(even, convert_split(h.digits, h.exp10, split))) << "exact tie";
    // strtod judges the same digits, which tests halfway_above itself: a wrong tie there would
    // otherwise look like a fault in the converter.
    ASSERT_TRUE(same_double(even, oracle(h.digits, h.exp10)));
    // A 1 far below the last digit, past any digit buffer: rounds up.
    const std::string up = h.digits + std::string(900, '0') + "1";
    // The 901 digits appended are balanced by 901 in the exponent, so the value exceeds the tie
    // only by its last 1.
    ASSERT_TRUE(same_double(above, convert_split(up, h.exp10 - 901, split))) << "tie plus a little";
    // Just below the tie: rounds down.
    const std::string down = decrement(h.digits) + std::string(900, '9');
    // One less than the digits, followed by 900 nines, falls short of the tie by a single unit in
    // the 900th added place.
    ASSERT_TRUE(same_double(x, convert_split(down, h.exp10 - 900, split))) << "tie minus a little";
    // Trailing zeros change nothing, also past any digit buffer.
    ASSERT_TRUE(same_double(even, convert_split(h.digits + "000", h.exp10 - 3, split)));
    // A converter that drops digits past some limit and merely notes that there were more must not
    // take dropped zeros for an excess, or the tie would round up.
    ASSERT_TRUE(same_double(even, convert_split(h.digits + std::string(900, '0'), h.exp10 - 900, split)));
  }
}

TEST(DecimalHalfway, TiesAtTheEdgesOfTheRange) {
  const Halfway top = halfway_above(DBL_MAX);  // tie to even is 2^1024: infinity
  EXPECT_TRUE(same_double(kInf, convert_split(top.digits, top.exp10, 1)));
  // One unit less in the last of several hundred digits is below the tie, so the result must stay
  // finite.
  EXPECT_TRUE(same_double(DBL_MAX, convert_split(decrement(top.digits), top.exp10, 1)));
  const Halfway bottom = halfway_above(0.0);  // 2^-1075: ties to zero
  EXPECT_TRUE(same_double(0.0, convert_split(bottom.digits, bottom.exp10, 0)));
  // Appending a digit multiplies the integer by ten, hence the exponent one lower; the added 1
  // lifts the value above the tie.
  EXPECT_TRUE(same_double(kMinSub, convert_split(bottom.digits + "1", bottom.exp10 - 1, 0)));
  const Halfway normal = halfway_above(kMaxSub);  // odd max subnormal: up to min normal
  EXPECT_TRUE(same_double(kMinNormal, convert_split(normal.digits, normal.exp10, 0)));
}

// Random digit strings of varied length and magnitude against strtod.
TEST(DecimalOracle, AgreesWithStrtod) {
  std::mt19937_64 rng(308);
  int mismatches = 0;
  for (int i = 0; i < 6000; ++i) {
    const unsigned kind = static_cast<unsigned>(rng() % 20);
    // Of twenty kinds, twelve give 1 to 19 digits, which fit a 64-bit integer; five give 20 to 40,
    // two 41 to 800, and one 801 to 1200.
    const size_t n = kind < 12 ? 1 + below(rng, 19) : kind < 17 ? 20 + below(rng, 21) : kind < 19 ? 41 + below(rng, 760) : 801 + below(rng, 400);
    std::string digits;
    for (size_t k = 0; k < n; ++k) digits += static_cast<char>('0' + rng() % 10);
    // The first digit is kept and the rest zeroed from a random place on, which produces short
    // values written long. When the place drawn is n nothing changes.
    if (rng() % 4 == 0) std::fill(digits.begin() + static_cast<std::ptrdiff_t>(1 + below(rng, n)), digits.end(), '0');
    // Leading zeros do not change the value. The exponent below is computed from n, which does not
    // count them, so it stays right.
    if (rng() % 8 == 0) digits.insert(0, "000");
    // Magnitudes across the whole range and a little beyond it.
    const int64_t magnitude = static_cast<int64_t>(rng() % 660) - 345;
    // The number is 0.ddd x 10^magnitude whatever its length. With magnitudes from -345 to 314 the
    // samples reach below the smallest subnormal and above DBL_MAX.
    const int64_t exp10 = magnitude - static_cast<int64_t>(n);
    const double want = oracle(digits, exp10);
    const double got = convert_split(digits, exp10, below(rng, digits.size() + 1));
    if (!same_double(want, got) && ++mismatches < 10)
      ADD_FAILURE() << digits << "e" << exp10 << ": want " << hex(want) << ", got " << hex(got);
  }
  EXPECT_EQ(0, mismatches);
}

TEST(DecimalLong, MebibyteOfDigits) {
  const size_t n = size_t{1} << 20;
  // 1.000...0001: one ulp of a mebibyte of digits does not reach 1 + 2^-53.
  std::string ones = "1" + std::string(n, '0') + "1";
  // The value is 1 + 10^-(n + 1): one digit before the point, and n + 1 behind it.
  EXPECT_TRUE(same_double(1.0, convert_split(ones, -static_cast<int64_t>(n) - 1, 1)));
  // The tie between 1 and its successor, padded with a mebibyte of zeros: to even.
  const Halfway h = halfway_above(1.0);
  std::string tie = h.digits + std::string(n, '0');
  // The n zeros appended are taken back from the exponent, so the value is still exactly the tie
  // above 1.
  const int64_t tie_exp = h.exp10 - static_cast<int64_t>(n);
  EXPECT_TRUE(same_double(1.0, convert_split(tie, tie_exp, 1)));
  tie += "1";
  // The final 1, more than a million digits in, is the only thing that separates this from the
  // tie, and it must turn the result to the next double.
  EXPECT_TRUE(same_double(next_up(1.0), convert_split(tie, tie_exp - 1, 1)));
  // A mebibyte of leading zeros in the fraction.
  EXPECT_TRUE(same_double(1.5, convert(false, "", std::string(n, '0') + "15", static_cast<int64_t>(n) + 1)));
  // A mebibyte of integer digits.
  const std::string nines(n, '9');
  EXPECT_TRUE(same_double(kInf, convert(false, nines, "", 0)));
  // These digits are 10^n - 1, so the scaled value is just under 10^300, by far less than half a
  // unit in the last place, and must round to the same double as 1e300.
  EXPECT_TRUE(same_double(oracle("1", 300), convert(false, nines, "", 300 - static_cast<int64_t>(n))));
}

// ---------------------------------------------------------------- significant_digits

struct DigitsRow {
  // The digits are read with a point after the first one: 1100 is "11" with exponent 3, that is
  // 1.1 x 10^3. The sign of x is not reported.
  const char *name;
  double x;
  int count;
  const char *digits;
  int exp10;
};

class SignificantDigitsRows : public ::testing::TestWithParam<DigitsRow> {};

TEST_P(SignificantDigitsRows, RoundsTheExactValue) {
  const DigitsRow &row = GetParam();
  // Eighteen is the largest count asked for. The digits come without a terminator, so the returned
  // length must be used to build the string.
  char digits[18];
  int exp10 = 99999;
  const size_t n = numeric::significant_digits(row.x, row.count, digits, &exp10);
  EXPECT_EQ(std::string(digits, n), row.digits) << hex(row.x);
  EXPECT_EQ(exp10, row.exp10) << hex(row.x);
}

// Rounding can change the exponent. The double just below 1 has the exponent -1 at 16 and 18
// digits, but at 15 digits the nines carry through, leaving "1" with exponent 0. For ties the last
// kept digit decides: 125 at two digits gives 12, 135 gives 14.
INSTANTIATE_TEST_SUITE_P(
    Rows, SignificantDigitsRows,
    ::testing::Values(
        DigitsRow{"Zero", 0.0, 18, "0", 0}, DigitsRow{"NegativeZero", -0.0, 16, "0", 0},
        DigitsRow{"MagnitudeOfNegative", -2.5, 18, "25", 0}, DigitsRow{"OneDigit", 7.0, 1, "7", 0},
        DigitsRow{"TrailingZerosDropped", 1100.0, 18, "11", 3},
        DigitsRow{"NearestOfTenth", 0.1, 18, "100000000000000006", -1},
        // 2^-27 = 7.450580596923828125e-9 and 87 x 2^-23 = 1.037120819091796875e-5,
        // exactly halfway at the 18th digit, where the power of ten is exact.
        DigitsRow{"ExactTieToEvenDown", 0x1p-27, 18, "745058059692382812", -9},
        DigitsRow{"ExactTieToEvenUp", 87 * 0x1p-23, 18, "103712081909179688", -5},
        // Halfway where the power of ten is not exact: decided by the halfway point.
        DigitsRow{"TieOfIntegerToEvenDown", 125.0, 2, "12", 2},
        DigitsRow{"TieOfIntegerToEvenUp", 135.0, 2, "14", 2},
        DigitsRow{"PowerOfTenAboveTheEstimate", 10.0, 18, "1", 1},
        DigitsRow{"JustBelowOneAt18", 0x1.fffffffffffffp-1, 18, "999999999999999889", -1},
        DigitsRow{"JustBelowOneAt16", 0x1.fffffffffffffp-1, 16, "9999999999999999", -1},
        DigitsRow{"RoundsUpToTheNextPowerOfTen", 0x1.fffffffffffffp-1, 15, "1", 0},
        DigitsRow{"Largest", DBL_MAX, 18, "179769313486231571", 308},
        DigitsRow{"SmallestNormal", kMinNormal, 18, "222507385850720138", -308},
        // Past the table of powers: exactly, by big integers.
        DigitsRow{"SmallestSubnormal", kMinSub, 18, "494065645841246544", -324},
        DigitsRow{"ThreeSmallestSubnormals", 3 * kMinSub, 16, "148219693752374", -323}),
    row_name<DigitsRow>);

// The standard library's conversion rounds the exact binary value too.
TEST(SignificantDigitsOracle, AgreesWithToChars) {
  std::mt19937_64 rng(1618);
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    uint64_t b = rng() & ~numeric::kSignBit;
    // The mask leaves the exponent field zero and between 1 and 52 fraction bits, so subnormals of
    // every length occur.
    if (i % 4 == 1) b &= 0x000FFFFFFFFFFFFFu >> below(rng, 52);  // subnormals
    // Integers of varied width, where exact ties at small counts are common.
    if (i % 4 == 2) b = bits_of(static_cast<double>(rng() >> below(rng, 64)));  // integers
    const double x = from_bits(b);
    if (!std::isfinite(x)) continue;
    // Odd i use the fixed counts: i % 4 of 1 gives 16 and of 3 gives 16 + 3 / 2 * 2 = 18 in
    // integer division. Even i draw a count from 1 to 18.
    const int count = i % 2 ? 16 + static_cast<int>(i % 4) / 2 * 2 : 1 + static_cast<int>(below(rng, 18));
    char sci[40];
    const auto res = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, count - 1);
    std::string want(1, sci[0]);
    // The text reads "d.ddde+xx", so the remaining digits start after the point, at index 2. With
    // a count of 1 there is no point and nothing to append.
    if (count > 1) want.append(sci + 2, static_cast<size_t>(count - 1));
    while (want.size() > 1 && want.back() == '0') want.pop_back();
    *res.ptr = '\0';
    // to_chars writes no terminator; strchr and atoi depend on the one stored just above.
    const int want_exp = std::atoi(std::strchr(sci, 'e') + 1);
    char digits[18];
    int exp10 = 0;
    // The length argument is the call itself, so the buffer is filled before the string
    // constructor reads from it.
    const std::string got(digits, numeric::significant_digits(x, count, digits, &exp10));
    if ((got != want || exp10 != want_exp) && ++mismatches < 10)
      ADD_FAILURE() << hex(x) << " to " << count << " digits: want " << want << "e" << want_exp << ", got " << got
                    << "e" << exp10;
  }
  EXPECT_EQ(0, mismatches);
}

// ---------------------------------------------------------------- skip_digits

TEST(SkipDigits, StopsAtTheFirstNonDigit) {
  struct Row {
    const char *text;
    size_t run;
  };
  // The runs end on both sides of 8 and at 15 and 16, where code that reads several bytes at a
  // time would go wrong. '/' and ':' are the characters directly below '0' and above '9', and \xE9
  // has its top bit set.
  const Row rows[] = {
      {"", 0},         {"x", 0},           {"7", 1},
      {"1234567", 7},  {"12345678", 8},    {"123456789", 9},
      {"12345678.5", 8}, {"1234567890123456e3", 16}, {"123456781234567\xE9", 15},
      {"0/", 1},       {"9:", 1},          {"01234567 8", 8},
  };
  for (const Row &r : rows) EXPECT_EQ(r.run, static_cast<size_t>(numeric::skip_digits(r.text) - r.text)) << r.text;
  const std::string long_run = std::string(1000, '5') + "e";
  EXPECT_EQ(1000, numeric::skip_digits(long_run.c_str()) - long_run.c_str());
}

// ---------------------------------------------------------------- significant_digits

// Every count from 1 to 18 against the C library's "%.*e" of the same double:
// the digits without trailing zeros and the decimal exponent.
TEST(SignificantDigits, EveryCountAgreesWithPrintf) {
  // 9.5 at one digit is a tie that carries to "1" with exponent 1, and 99.5 at two digits does the
  // same with exponent 2, while the double nearest 0.95 lies slightly below it and gives "9" at
  // one digit.
  std::vector<double> values = {0.05,   9.5,   0.95,   99.5,   1.0,    0.1,     2.0 / 3.0, 123.456, 1e22, 1e23,
                                1e-300, 1e300, 5e-324, DBL_MAX, -0.05, 1e100, kMinNormal, 0x1p-1022 * 3};
  std::mt19937_64 rng(18);
  for (int i = 0; i < 300; ++i) values.push_back(random_double(rng));
  for (const double x : values) {
    for (int count = 1; count <= 18; ++count) {
      char sci[64];
      // The sign is removed for printf because significant_digits works on the magnitude, and a
      // minus would shift the digit positions read below.
      std::snprintf(sci, sizeof sci, "%.*e", count - 1, std::fabs(x));
      std::string want(1, sci[0]);
      if (count > 1) want.append(sci + 2, static_cast<size_t>(count - 1));
      while (want.size() > 1 && want.back() == '0') want.pop_back();
      const int want_exp = std::atoi(std::strchr(sci, 'e') + 1);
      char digits[18];
      int exp10 = 12345;
      const size_t n = numeric::significant_digits(x, count, digits, &exp10);
      ASSERT_EQ(want, std::string(digits, n)) << hex(x) << ", " << count << " digits";
      ASSERT_EQ(want_exp, exp10) << hex(x) << ", " << count << " digits";
    }
  }
}

// Zero has no leading nonzero digit to place the exponent by, so its form is fixed: one digit and
// exponent 0, for any count and either sign.
TEST(SignificantDigits, ZeroIsTheDigitZero) {
  for (int count : {1, 16, 18}) {
    char digits[18];
    int exp10 = 12345;
    ASSERT_EQ(1u, numeric::significant_digits(-0.0, count, digits, &exp10)) << count;
    EXPECT_EQ('0', digits[0]);
    EXPECT_EQ(0, exp10);
  }
}

// ---------------------------------------------------------------- floating-point mode

TEST(HostMode, ResultsIgnoreRoundingAndPrecision) {
  const std::string tenth = "1", tie = "9007199254740993", sub = "2250738585072011", big = "123456789012345678901234567890";
  // Collects results as raw integers in a fixed order. The checks at the end pick entries by
  // position, so a new value belongs at the end of the list.
  const auto run = [&] {
    std::vector<uint64_t> out;
    int32_t n = 0;
    numeric::round_to_int32(2.5, &n);
    out.push_back(static_cast<uint64_t>(n));
    numeric::round_to_int32(-7.5, &n);
    // -7.5 rounds to -8, which wraps to a large unsigned value; that is harmless, as it is only
    // compared with the same cast in the other run.
    out.push_back(static_cast<uint64_t>(n));
    out.push_back(bits_of(numeric::extended_product(3.0, 1.1)));
    out.push_back(bits_of(numeric::extended_product(11.0, 1.1)));
    out.push_back(bits_of(numeric::extended_product(0x1.2a400000000cp0, 0x1.00000000002p0)));
    out.push_back(bits_of(numeric::extended_product(kMaxSub, 0.75)));
    out.push_back(bits_of(numeric::binary_to_double(false, k2p53 + 1, 0, false)));
    out.push_back(bits_of(convert(false, "0", tenth, 0)));
    // The same magnitude with both signs: a directed rounding mode leaking in would move one of
    // them away from zero and the other towards it.
    out.push_back(bits_of(convert(true, "0", tenth, 0)));
    out.push_back(bits_of(convert(false, tie, "", 0)));
    out.push_back(bits_of(convert(false, "2", sub, -308)));
    // The thirty digits times 10^-350 are about 1.23 x 10^-321, a subnormal; with 250 in the next
    // line they are about 1.23 x 10^279, so both ends of the exponent range take part.
    out.push_back(bits_of(convert(false, big, "", -350)));
    out.push_back(bits_of(convert(false, big, "", 250)));
    out.push_back(single_bits(numeric::double_to_single(0.7)));
    out.push_back(single_bits(numeric::double_to_single(-0.1)));
    out.push_back(single_bits(numeric::double_to_single(1 + 0x1p-24)));
    out.push_back(single_bits(numeric::double_to_single(0x1.ffffffp127 - 0x1p75)));
    return out;
  };
  const std::vector<uint64_t> normal = run();
  std::vector<uint64_t> foreign;
  {
    ForeignFpMode mode;
    // Proves that the changed mode is really in force; otherwise the two runs would agree without
    // testing anything.
    ASSERT_TRUE(rounds_upward());
    foreign = run();
  }
  // The mode must be back once the block ends, since the comparisons below and later tests in this
  // process run on the same thread.
  ASSERT_FALSE(rounds_upward());
  EXPECT_EQ(normal, foreign);
  // Equal runs could still be wrong in the same way, so three entries are tied to known values:
  // 2.5 rounded to 2, the product 3 x 1.1, and 0.1 read from decimal.
  EXPECT_EQ(2u, normal[0]);
  EXPECT_EQ(bits_of(3.3000000000000003), normal[2]);
  EXPECT_EQ(bits_of(0.1), normal[7]);
}

}  // namespace
