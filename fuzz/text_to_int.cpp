// text_to_int against strtoul under the "C" locale for the decimal form and
// a reference reader for the '&' forms; int_to_text against "%d" and back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "oracle.h"
#include "textconv.h"

namespace {

int32_t reference(const char *text) {
  const char *p = text;
  while (*p == ' ') ++p;
  // Modulo 2^32 is the low half of modulo 2^64.
  if (p[0] == '&' && p[1] != '\0') return static_cast<int32_t>(static_cast<uint32_t>(oracle::radix_form(p)));
  const char *q = p;
  while (*q == ' ' || (*q >= '\t' && *q <= '\r')) ++q;
  const bool negative = *q == '-';
  errno = 0;
  const unsigned long r = strtoul_l(p, nullptr, 10, oracle::c_locale());
  // strtoul negates in its own width; take the magnitude back.
  const uint64_t magnitude = errno == ERANGE ? UINT64_MAX : negative ? 0 - uint64_t{r} : uint64_t{r};
  uint32_t u = magnitude > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(magnitude);
  if (negative) u = 0 - u;
  return static_cast<int32_t>(u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const int32_t got = textconv::text_to_int(input.c_str());
  const int32_t want = reference(input.c_str());
  if (got != want) oracle::disagree("text_to_int", input, std::to_string(got), std::to_string(want));

  if (size >= 4) {
    int32_t n;
    std::memcpy(&n, data, sizeof n);
    char out[textconv::kIntTextSize + 8];
    std::memset(out, 'x', sizeof out);
    const size_t length = textconv::int_to_text(n, out);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%d", n);
    if (length != std::strlen(out) || std::string(out) != expected || out[length + 1] != 'x')
      oracle::disagree("int_to_text", std::to_string(n), out, expected);
    if (textconv::text_to_int(out) != n) oracle::disagree("int_to_text read back", out, "", std::to_string(n));
  }
  return 0;
}
