// The exerciser's vocabulary: the export names it binds and, for most of
// them, a command of the same name described as data.
#pragma once

#include <cstddef>
#include <cstdint>

// Calling conventions of the export families, as the exerciser calls them.
// Only 32-bit x86 tells them apart.
#if defined(__i386__) || defined(_M_IX86)
#  if defined(_MSC_VER)
#    define FICTCALL_STDCALL __stdcall
#    define FICTCALL_CDECL __cdecl
#  else
#    define FICTCALL_STDCALL __attribute__((stdcall))
#    define FICTCALL_CDECL __attribute__((cdecl))
#  endif
#else
#  define FICTCALL_STDCALL
#  define FICTCALL_CDECL
#endif

namespace commands {

constexpr size_t kBindingCount = 72;
constexpr size_t kCommandCount = 68;

// Resolved in this order; a name the library lacks leaves its binding empty.
extern const char *const kBindingNames[kBindingCount];

// What a command passes: I3/I4 the rounded first/second number, R4 the second
// number as a double, S4 as a single, T3/T4 the texts of arguments 3 and 4.
enum class Param : uint8_t { None, I3, I4, R4, S4, T3, T4 };
enum class Convention : uint8_t { Stdcall, Cdecl };
enum class Kind : uint8_t { Integer, Text, Real };

struct Command {
  const char *name;   // also the name of the export it calls
  uint8_t binding;    // index into kBindingNames
  Convention convention;
  Kind result;
  Param params[2];    // in the export's parameter order; None when unused
};

// In the order in which a command name is matched.
extern const Command kCommands[kCommandCount];

// The command named exactly (bytes, case and length) by text, or null.
const Command *find(const char *text);

// An export's address, to be called through the type its record describes.
using Export = void (*)();

// A parameter as computed for the record's Param at the same position.
union Arg {
  int32_t integer;   // I3, I4
  double real;       // R4
  float single;      // S4
  const char *text;  // T3, T4
};

// The result, in the member that the command's result kind names.
union Value {
  int32_t integer;
  double real;
  const char *text;
};

// Calls fn with the command's parameters, convention and result type.
Value call(const Command &command, Export fn, const Arg args[2]);

}  // namespace commands
