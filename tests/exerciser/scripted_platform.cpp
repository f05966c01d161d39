// The scripted system layer of the exerciser's unit tests: writes recorded, failures on demand.
#include "scripted_platform.h"

#include <cstring>

namespace scripted {

// Built on first use and shared by the platform functions below and the tests, which set it up and
// inspect it.
State &state() {
  static State s;
  return s;
}

std::string written() {
  std::string all;
  for (const std::string &w : state().writes) all += w;
  return all;
}

}  // namespace scripted

namespace platform {

CommandLine start(int, char **) { return CommandLine{0, {"", "", "", ""}}; }

char decimal_separator() { return '.'; }

bool output_is_console() { return scripted::state().console; }

bool write_output(const char *data, size_t n, IoError *error) {
  scripted::State &s = scripted::state();
  // Failed tries are counted too. With fail_from 1 and fail_until 2, the first write succeeds, the
  // second fails and the third succeeds.
  const int index = s.attempts++;
  if (s.fail_from >= 0 && index >= s.fail_from && (s.fail_until < 0 || index < s.fail_until)) {
    *error = s.error;
    return false;
  }
  // Copies the bytes, so the caller may reuse its buffer at once.
  s.writes.emplace_back(data, n);
  return true;
}

const char *program_name() { return scripted::state().program.c_str(); }

CodePlace describe(uintptr_t address) {
  scripted::State &s = scripted::state();
  s.described = address;
  // The name points into the shared state and holds only until that string changes.
  return {s.module.empty() ? s.program.c_str() : s.module.c_str(), s.offset};
}

Library load_library(const char *) { return nullptr; }
Proc resolve(Library, const char *) { return nullptr; }
void unload_library(Library) {}

}  // namespace platform
