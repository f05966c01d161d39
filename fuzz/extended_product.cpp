// numeric::extended_product on any two doubles, and on any double times the
// analog output gain, against the exact two-step rounding and the x87 unit.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "numeric/numeric.h"
#include "oracle.h"

namespace {

void check(double a, double b) {
  const double got = numeric::extended_product(a, b);
  const std::string input = oracle::shown(a) + " * " + oracle::shown(b);
  const double exact = oracle::two_step_product(a, b);
  if (!oracle::same(got, exact)) oracle::disagree("extended_product, exact", input, oracle::shown(got), oracle::shown(exact));
  constexpr uint64_t kGainBits = 0x3FF199999999999Au;  // 1.1
  if (oracle::bits(b) == kGainBits) {
    const double by = numeric::extended_product_by<kGainBits>(a);
    if (!oracle::same(by, exact)) oracle::disagree("extended_product_by, exact", input, oracle::shown(by), oracle::shown(exact));
  }
#ifdef ORACLE_HAS_X87
  const double x87 = oracle::x87_product(a, b);
  // Of two NaN operands the x87 unit keeps the larger payload: only NaN-ness counts there.
  const bool both_nan = std::isnan(a) && std::isnan(b);
  if (both_nan ? !std::isnan(got) : oracle::bits(got) != oracle::bits(x87))
    oracle::disagree("extended_product, x87", input, oracle::shown(got), oracle::shown(x87));
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  uint64_t words[2] = {0, 0};
  std::memcpy(words, data, size < sizeof words ? size : sizeof words);
  const double a = oracle::from_bits(words[0]), b = oracle::from_bits(words[1]);
  check(a, b);
  check(a, 1.1);
  return 0;
}
