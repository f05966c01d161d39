// The exerciser's reading and writing of real numbers, as the conversion
// benchmark calls them. The exerciser is a program, not a library, so its
// number code is compiled into the benchmark: to bench it, list its sources
// in fictbench_exerciser_sources (CMakeLists.txt), make the two functions
// below forward to it and set kBound. Unbound, the benchmark leaves the two
// cases out and says so.
#pragma once

#include <cstddef>

namespace exerciser_adapter {

constexpr bool kBound = false;

// Room for the longest format_real text and its NUL.
constexpr size_t kRealTextSize = 32;

// parse_real with the given decimal separator: false when the text is rejected.
inline bool parse_real(const char *text, char separator, double *value) {
  static_cast<void>(text);
  static_cast<void>(separator);
  *value = 0.0;
  return false;
}

// format_real with the given decimal separator, written with its NUL into
// out; returns the length without the NUL.
inline size_t format_real(double x, char separator, char *out) {
  static_cast<void>(x);
  static_cast<void>(separator);
  *out = '\0';
  return 0;
}

}  // namespace exerciser_adapter
