// The exerciser's reading and writing of real numbers, as the conversion
// benchmark calls them. The exerciser is a program, not a library, so its
// number code is compiled into the benchmark (fictbench_exerciser_sources).
#pragma once

#include <cstddef>

#include "exerciser/realtext.h"

namespace exerciser_adapter {

constexpr bool kBound = true;

constexpr size_t kRealTextSize = realtext::kRealTextSize;

// parse_real with the given decimal separator: false when the text is rejected.
inline bool parse_real(const char *text, char separator, double *value) {
  return realtext::parse_real(text, separator, value) == realtext::Parse::Ok;
}

inline size_t format_real(double x, char separator, char *out) {
  return realtext::format_real(x, separator, out);
}

}  // namespace exerciser_adapter
