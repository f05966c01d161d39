// text_to_double against strtod under the "C" locale (after the d to e
// replacement) on the decimal, hexadecimal, infinity and NaN forms, and
// against a reference reader for the '&' forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "oracle.h"
#include "textconv.h"

namespace {

double reference(const char *text) {
  const char *p = text;
  while (*p == ' ') ++p;
  if (p[0] == '&' && p[1] != '\0') return static_cast<double>(static_cast<int64_t>(oracle::radix_form(p)));
  std::string replaced(p);
  for (char &c : replaced) c = c == 'd' ? 'e' : c == 'D' ? 'E' : c;
  return oracle::c_strtod(replaced.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const double got = textconv::text_to_double(input.c_str());
  const double want = reference(input.c_str());
  if (!oracle::same(got, want)) oracle::disagree("text_to_double", input, oracle::shown(got), oracle::shown(want));
  return 0;
}
