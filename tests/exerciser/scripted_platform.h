// A stand-in for the exerciser's system layer: standard output is a list of
// the writes made, and a write can be made to fail.
#pragma once

#include <string>
#include <vector>

#include "platform.h"

namespace scripted {

struct State {
  bool console = false;
  std::vector<std::string> writes;     // one entry per write that succeeded
  int fail_from = -1;                  // writes with this index and later fail...
  int fail_until = -1;                 // ...up to (excluding) this one; -1: no end
  platform::IoError error = {101, true};
  int attempts = 0;
  std::string program = "fictcall";
  std::string module = "";             // what describe() names; empty: the program
  uint32_t offset = 0x0041A2B3;        // what describe() answers
  uintptr_t described = 0;             // the address describe() was last asked about
};

// Reset before each test.
State &state();

// Everything written, in order.
std::string written();

}  // namespace scripted
