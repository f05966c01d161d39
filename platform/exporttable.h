// Reads what a shared library file offers and needs, straight from its bytes:
// the export directory and import directory of a PE image (Windows DLL), or
// the defined dynamic symbols and DT_NEEDED entries of an ELF shared object.
// Nothing is loaded or run, so a table can be checked whatever the loader does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exporttable {

struct Export {
  std::string name;
  uint32_t ordinal = 0;     // PE only: the ordinal bound to the name
  bool forwarded = false;   // PE only: the address points into the export directory
};

enum class Format { kUnknown, kPe, kElf };

// The processor a file is built for.
enum class Machine { kUnknown, kX86, kX86_64, kArm64 };

struct Table {
  std::string error;  // empty when the file was read
  Format format = Format::kUnknown;
  Machine machine = Machine::kUnknown;
  std::string image_name;  // PE only: the name in the export directory
  std::vector<Export> exports;        // in the file's own order
  std::vector<std::string> imports;   // DLLs (PE) or DT_NEEDED entries (ELF)
  std::vector<std::string> undefined;  // ELF only: the symbols it takes from others, weak ones left out
};

// Reads a PE or ELF file, telling them apart by their first bytes.
Table read(const std::string &path);

}  // namespace exporttable
