// How fictcheck compares numbers and writes them as the interface does.
#include "values.h"

#include <cmath>
#include <cstring>

#include "numeric/numeric.h"
#include "textconv.h"

namespace check {

// Compares doubles by their bits and leaves rounding and text to numeric and textconv.
uint64_t bits_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Bits keep 0.0 and -0.0 apart, which == would not; NaNs match whatever their payload.
bool same_double(double a, double b) { return bits_of(a) == bits_of(b) || (std::isnan(a) && std::isnan(b)); }

double single(double x) { return static_cast<double>(numeric::double_to_single(x)); }

std::string int_text(int32_t n) {
  char out[textconv::kIntTextSize];
  return std::string(out, textconv::int_to_text(n, out));
}

std::string double_text(double x) {
  char out[textconv::kDoubleTextSize];
  // The returned length bounds the string, so no terminator is relied on.
  return std::string(out, textconv::double_to_text(x, out));
}

}  // namespace check
