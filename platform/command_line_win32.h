// A Windows command line made from arguments, as the C run-time's reader of a started program splits it back.
#pragma once

#include <cstring>
#include <string>

namespace platform {

// Appends one argument: quoted where it is empty or holds a blank, a tab, a
// line end or a quote; backslashes are literal unless a quote follows them,
// where they are doubled.
inline void append_quoted(std::string *line, const char *arg) {
  if (*arg && !std::strpbrk(arg, " \t\n\v\"")) {
    *line += arg;
    return;
  }
  *line += '"';
  size_t backslashes = 0;
  for (const char *p = arg;; ++p) {
    if (*p == '\\') {
      ++backslashes;
      continue;
    }
    if (*p == '\0') {
      line->append(backslashes * 2, '\\');
      break;
    }
    line->append(*p == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    *line += *p;
    backslashes = 0;
  }
  *line += '"';
}

}  // namespace platform
