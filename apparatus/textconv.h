// The four number/text conversions of the text exports. Numbers are read and
// written here, never through the C library, so every target gives the same
// bytes whatever the host's locale or floating-point mode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textconv {

// Room for the longest result of each writer, terminating NUL included.
constexpr size_t kIntTextSize = 12;     // "-2147483648"
constexpr size_t kDoubleTextSize = 24;  // "-1.234567890123457e-308"

// A null pointer reads as the empty text; a text without a number reads as 0.
int32_t text_to_int(const char *text);
double text_to_double(const char *text);

// Write the text and its NUL into out; return the length without the NUL.
size_t int_to_text(int32_t n, char *out);
size_t double_to_text(double x, char *out);

}  // namespace textconv
