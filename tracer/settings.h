// The tracer's settings: fictrace.conf's "key = value" lines, the FICTRACE_ variables over them, and the name filter.
#pragma once

#include <string>

namespace tracer {

struct Settings {
  std::string library, output, format, flush, filter;
};

// Reads the lines of a fictrace.conf into s: "key = value", '#' to the end
// of a line a comment, blanks around both sides dropped; unknown keys ignored.
void read_conf(const std::string &text, Settings *s);

// Puts each FICTRACE_ variable that is set over what s holds.
void read_variables(Settings *s);

// Whether the filter (comma-separated patterns with '*' and '?', '-' before
// one that excludes) lets the name through: no excluding pattern matches it,
// and an including one does, when there is one.
bool traced(const std::string &filter, const char *name);

}  // namespace tracer
