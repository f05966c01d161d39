// Names a 32-bit Windows linker decorates (_name, name@bytes) found in a library's export table.
#pragma once

#include <string>
#include <vector>

#include "probe.h"

namespace check {

// A decoration finding on each probe whose name the library's file, at path,
// exports decorated; nothing for a file that is no PE image.
void check_decorations(std::vector<Probe> &probes, const std::string &path);

}  // namespace check
