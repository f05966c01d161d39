// The tracer's settings from fictrace.conf and the FICTRACE_ variables, and the name filter.
#include "settings.h"

#include <cstring>

#include "trace.h"

namespace tracer {
namespace {

// Carriage return counts as a blank, so values from a file with CRLF line ends don't keep a
// trailing '\r'.
std::string trimmed(const std::string &s) {
  const size_t start = s.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  const size_t end = s.find_last_not_of(" \t\r");
  return s.substr(start, end - start + 1);
}

// Ties a key in the conf text and its variable to one Settings member, so both readers work from
// the same table; a new setting needs a row here.
struct Key {
  const char *name;
  const char *variable;
  std::string Settings::*field;
};
const Key kKeys[] = {{"library", "FICTRACE_LIBRARY", &Settings::library},
                     {"output", "FICTRACE_OUTPUT", &Settings::output},
                     {"format", "FICTRACE_FORMAT", &Settings::format},
                     {"flush", "FICTRACE_FLUSH", &Settings::flush},
                     {"filter", "FICTRACE_FILTER", &Settings::filter}};

// Matches the whole name, not a part of it: "read" rejects "read_all", while "read*" accepts both.
bool matches(const char *pattern, size_t n, const char *name) {
  if (n == 0) return *name == '\0';
  if (*pattern == '*') {
    // Tries the rest of the pattern at each position, the terminator included, so '*' can also
    // stand for nothing.
    for (;; ++name) {
      if (matches(pattern + 1, n - 1, name)) return true;
      if (*name == '\0') return false;
    }
  }
  if (*name == '\0' || (*pattern != '?' && *pattern != *name)) return false;
  return matches(pattern + 1, n - 1, name + 1);
}

}  // namespace

void read_conf(const std::string &text, Settings *s) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t hash = line.find('#');
    // Cutting the comment before looking for '=' makes "#output=x" a line without a key.
    if (hash != std::string::npos) line.resize(hash);
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, equals));
    // The split is at the first '=', so a value may contain more; a repeated key keeps its last
    // value.
    for (const Key &k : kKeys)
      if (key == k.name) s->*k.field = trimmed(line.substr(equals + 1));
  }
}

void read_variables(Settings *s) {
  for (const Key &k : kKeys) platform::trace::variable(k.variable, &(s->*k.field));
}

bool traced(const std::string &filter, const char *name) {
  bool included = false, any_including = false;
  size_t at = 0;
  while (at <= filter.size()) {
    size_t end = filter.find(',', at);
    if (end == std::string::npos) end = filter.size();
    const std::string pattern = trimmed(filter.substr(at, end - at));
    at = end + 1;
    if (pattern.empty()) continue;
    if (pattern[0] == '-') {
      // An exclusion wins wherever it stands: "a*,-ab" rejects "ab" even though "a*" has already
      // matched, so the loop can't stop at the first inclusion.
      if (matches(pattern.c_str() + 1, pattern.size() - 1, name)) return false;
      continue;
    }
    any_including = true;
    included = included || matches(pattern.c_str(), pattern.size(), name);
  }
  // With an empty filter or only exclusions, whatever was not excluded passes.
  return included || !any_including;
}

}  // namespace tracer
