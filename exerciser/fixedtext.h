// Texts held in the fields of constant tables, so that a table holds no pointers for the loader to relocate.
#pragma once

#include <cstddef>

namespace fixedtext {

// Not constexpr: a text too long for its field fails the table's compilation.
inline void too_long() {}

// Copies text, a null pointer being the empty text, into the zeroed field.
template <size_t N>
constexpr void copy(char (&to)[N], const char *text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  if (n >= N) too_long();
  for (size_t i = 0; i < n && i < N - 1; ++i) to[i] = text[i];
}

}  // namespace fixedtext
