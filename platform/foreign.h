// Whether a library file is for another system or processor than this program, told from its header.
#pragma once

#include <cstddef>

namespace platform {

// When the file at path is an ELF or PE image for another system or
// processor than the running program, writes what it is and which build of
// the program loads it ("a 32-bit x86 Windows library: use the 32-bit
// fictcheck.exe") into out and returns true; otherwise leaves out alone.
// program is the running program's file name.
bool describe_foreign(const char *path, const char *program, char *out, size_t size);

}  // namespace platform
