#include <charconv>
#include <string>

#include "numeric.h"

namespace numeric {

// First cut: builds the digits into a string for std::from_chars.
double decimal_to_double(bool negative, const char *int_begin, const char *int_end,
                         const char *frac_begin, const char *frac_end, int64_t exp10) {
  std::string text = negative ? "-" : "";
  text.append(int_begin, int_end);
  if (text.size() == (negative ? 1u : 0u)) text += '0';
  text += '.';
  text.append(frac_begin, frac_end);
  text += 'e';
  if (exp10 > 99999) exp10 = 99999;
  if (exp10 < -99999) exp10 = -99999;
  text += std::to_string(exp10);
  double value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    bool big = exp10 > 0;
    value = big ? __builtin_inf() : 0.0;
    if (negative) value = -value;
  }
  return value;
}

}  // namespace numeric
