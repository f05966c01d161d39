// The exerciser's vocabulary: the export names it binds and, for most of
// them, a command of the same name described as data. Conventions, parameter
// and result types are the interface table's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/call.h"

namespace commands {

constexpr size_t kBindingCount = 72;
constexpr size_t kCommandCount = 68;

// Resolved in this order; a name the library lacks leaves its binding empty.
extern const char *const kBindingNames[kBindingCount];

// What a command passes: I3/I4 the rounded first/second number, R4 the second
// number as a double, S4 as a single, T3/T4 the texts of arguments 3 and 4.
enum class Param : uint8_t { None, I3, I4, R4, S4, T3, T4 };
enum class Kind : uint8_t { Integer, Text, Real };

constexpr size_t kMaxParams = iface::kMaxParams;

using Export = iface::Export;
using Arg = iface::Arg;      // in the member its parameter's type names
using Value = iface::Value;  // in the member its result kind names

// The longest command name and its terminating zero.
constexpr size_t kNameSize = 11;

// No pointers in a record: a table of them would cost every run its
// relocations as the program loads.
struct Command {
  char name[kNameSize];      // also the name of the export it calls
  uint8_t binding;           // index into kBindingNames
  uint8_t entry;             // index into iface::kEntries: convention, types, result
  Kind result;
  Param params[kMaxParams];  // in the export's parameter order; None when unused
};

// In the order in which a command name is matched.
extern const Command kCommands[kCommandCount];

// The command named exactly (bytes, case and length) by text, or null.
const Command *find(const char *text);

// Whether text is a name of the interface's, command or not.
bool is_export(const char *text);

// The commands whose names are nearest to text, for a text that names none:
// those fewest edits away (a letter's case counts as half an edit), if no
// more than two, at most max of them in the order of kCommands. Returns how
// many it wrote.
size_t nearest(const char *text, const Command **out, size_t max);

// Calls fn with the command's parameters, in its export's convention and
// with its result type.
inline Value call(const Command &command, Export fn, const Arg args[kMaxParams]) {
  return iface::call(command.entry, fn, args);
}

}  // namespace commands
