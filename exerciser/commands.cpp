#include "commands.h"

#include <cstring>

namespace commands {

constexpr const char *kBindingNames[kBindingCount] = {
    "ea",        "nea",        "nead",       "ead",        "sa",         "nsa",        "rsa",
    "sad",       "nsad",       "rsad",       "eb",         "neb",        "sb",         "nsb",
    "rsb",       "detail",     "titre",      "stddetail",  "cdetail",    "stdtitre",   "ctitre",
    "stdea",     "cea",        "stdnea",     "cnea",       "stdead",     "cead",       "stdnead",
    "cnead",     "stdeadouble", "ceadouble", "stdsa",      "csa",        "stdnsa",     "cnsa",
    "stdrsa",    "crsa",       "stdsad",     "csad",       "stdnsad",    "cnsad",      "stdrsad",
    "crsad",     "stdeb",      "ceb",        "stdneb",     "cneb",       "stdsb",      "csb",
    "stdnsb",    "cnsb",       "stdrsb",     "crsb",       "stdeas",     "stdsas",     "stdrsas",
    "stdeadstr", "stdneadstr", "stdsadstr",  "stdnsadstr", "stdebstr",   "stdnebstr",  "stdsbstr",
    "stdnsbstr", "ceadstr",    "cneadstr",   "csadstr",    "cnsadstr",   "cebstr",     "cnebstr",
    "csbstr",    "cnsbstr",
};

namespace {

constexpr bool same(const char *a, const char *b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

constexpr uint8_t kNoBinding = 0xFF;

constexpr uint8_t binding_of(const char *name) {
  for (size_t i = 0; i < kBindingCount; ++i)
    if (same(kBindingNames[i], name)) return static_cast<uint8_t>(i);
  return kNoBinding;
}

constexpr Convention S = Convention::Stdcall;
constexpr Convention C = Convention::Cdecl;
constexpr Kind Int = Kind::Integer;
constexpr Kind Txt = Kind::Text;
constexpr Kind Real = Kind::Real;
using P = Param;

constexpr Command cmd(const char *name, Convention convention, Kind result, Param first = P::None,
                      Param second = P::None) {
  return Command{name, binding_of(name), convention, result, {first, second}};
}

}  // namespace

constexpr Command kCommands[kCommandCount] = {
    cmd("ea", S, Int, P::I3),           cmd("nea", S, Txt, P::I3),
    cmd("ead", S, Real, P::I3),         cmd("nead", S, Txt, P::I3),
    cmd("sa", S, Int, P::I3, P::I4),    cmd("nsa", S, Txt, P::I3),
    cmd("rsa", S, Int, P::I3),          cmd("sad", S, Real, P::R4, P::I3),
    cmd("nsad", S, Txt, P::I3),         cmd("rsad", S, Real, P::I3),
    cmd("eb", S, Int, P::I3),           cmd("neb", S, Txt, P::I3),
    cmd("sb", S, Int, P::I3, P::I4),    cmd("nsb", S, Txt, P::I3),
    cmd("rsb", S, Int, P::I3),          cmd("titre", S, Txt),
    cmd("detail", S, Txt),              cmd("stdea", S, Int, P::I3),
    cmd("cea", C, Int, P::I3),          cmd("stdnea", S, Txt, P::I3),
    cmd("cnea", C, Txt, P::I3),         cmd("stdead", S, Real, P::I3),
    cmd("cead", C, Real, P::I3),        cmd("stdeas", S, Real, P::I3),
    cmd("stdnead", S, Txt, P::I3),      cmd("cnead", C, Txt, P::I3),
    cmd("stdsa", S, Int, P::I3, P::I4), cmd("csa", C, Int, P::I3, P::I4),
    cmd("stdnsa", S, Txt, P::I3),       cmd("cnsa", C, Txt, P::I3),
    cmd("stdrsa", S, Int, P::I3),       cmd("crsa", C, Int, P::I3),
    cmd("stdsad", S, Real, P::R4, P::I3), cmd("csad", C, Real, P::I3, P::R4),
    cmd("stdsas", S, Real, P::I3, P::S4), cmd("stdnsad", S, Txt, P::I3),
    cmd("cnsad", C, Txt, P::I3),        cmd("stdrsad", S, Real, P::I3),
    cmd("crsad", C, Real, P::I3),       cmd("stdrsas", S, Real, P::I3),
    cmd("stdeb", S, Int, P::I3),        cmd("ceb", C, Int, P::I3),
    cmd("stdneb", S, Txt, P::I3),       cmd("cneb", C, Txt, P::I3),
    cmd("stdsb", S, Int, P::I3, P::I4), cmd("csb", C, Int, P::I3, P::I4),
    cmd("stdnsb", S, Txt, P::I3),       cmd("cnsb", C, Txt, P::I3),
    cmd("stdtitre", S, Txt),            cmd("ctitre", C, Txt),
    cmd("stddetail", S, Txt),           cmd("cdetail", C, Txt),
    cmd("stdeadstr", S, Txt, P::T3),    cmd("stdneadstr", S, Txt, P::T3),
    cmd("stdsadstr", S, Txt, P::T3, P::T4), cmd("stdnsadstr", S, Txt, P::T3),
    cmd("stdebstr", S, Txt, P::T3),     cmd("stdnebstr", S, Txt, P::T3),
    cmd("stdsbstr", S, Txt, P::T3, P::T4), cmd("stdnsbstr", S, Txt, P::T3),
    cmd("ceadstr", C, Txt, P::T3),      cmd("cneadstr", C, Txt, P::T3),
    cmd("csadstr", C, Txt, P::T3, P::T4), cmd("cnsadstr", C, Txt, P::T3),
    cmd("cebstr", C, Txt, P::T3),       cmd("cnebstr", C, Txt, P::T3),
    cmd("csbstr", C, Txt, P::T3, P::T4), cmd("cnsbstr", C, Txt, P::T3),
};

namespace {

// The C types of the parameters; a signature shape is a pair of them.
enum class Type : uint8_t { None, Int32, Double, Single, Text };

constexpr Type type_of(Param p) {
  switch (p) {
    case P::I3:
    case P::I4: return Type::Int32;
    case P::R4: return Type::Double;
    case P::S4: return Type::Single;
    case P::T3:
    case P::T4: return Type::Text;
    case P::None: break;
  }
  return Type::None;
}

constexpr unsigned shape(Type first, Type second) {
  return static_cast<unsigned>(first) * 8u + static_cast<unsigned>(second);
}

constexpr unsigned shape_of(const Command &c) { return shape(type_of(c.params[0]), type_of(c.params[1])); }

// The shapes that call() knows.
constexpr unsigned kShapes[] = {
    shape(Type::None, Type::None),   shape(Type::Int32, Type::None),   shape(Type::Int32, Type::Int32),
    shape(Type::Double, Type::Int32), shape(Type::Int32, Type::Double), shape(Type::Int32, Type::Single),
    shape(Type::Text, Type::None),   shape(Type::Text, Type::Text),
};

constexpr bool known_shape(unsigned s) {
  for (unsigned k : kShapes)
    if (k == s) return true;
  return false;
}

// Every record names a bound export, once, uses its family's convention
// (names beginning with 'c' are cdecl, all others stdcall) and has a shape
// that call() knows.
constexpr bool table_is_consistent() {
  for (size_t i = 0; i < kCommandCount; ++i) {
    const Command &c = kCommands[i];
    if (!c.name || c.binding == kNoBinding || !known_shape(shape_of(c))) return false;
    if ((c.name[0] == 'c') != (c.convention == C)) return false;
    for (size_t j = 0; j < i; ++j)
      if (kCommands[j].binding == c.binding) return false;
  }
  return true;
}
static_assert(table_is_consistent(), "command table out of step with the binding list");

template <typename R, typename... A>
R invoke(Export fn, Convention convention, A... args) {
  if (convention == Convention::Cdecl) return reinterpret_cast<R(FICTCALL_CDECL *)(A...)>(fn)(args...);
  return reinterpret_cast<R(FICTCALL_STDCALL *)(A...)>(fn)(args...);
}

template <typename... A>
Value call_with(const Command &c, Export fn, A... args) {
  Value v;
  switch (c.result) {
    case Kind::Integer: v.integer = invoke<int32_t>(fn, c.convention, args...); break;
    case Kind::Real: v.real = invoke<double>(fn, c.convention, args...); break;
    case Kind::Text: v.text = invoke<const char *>(fn, c.convention, args...); break;
  }
  return v;
}

}  // namespace

Value call(const Command &c, Export fn, const Arg a[2]) {
  switch (shape_of(c)) {
    case shape(Type::Int32, Type::None): return call_with(c, fn, a[0].integer);
    case shape(Type::Int32, Type::Int32): return call_with(c, fn, a[0].integer, a[1].integer);
    case shape(Type::Double, Type::Int32): return call_with(c, fn, a[0].real, a[1].integer);
    case shape(Type::Int32, Type::Double): return call_with(c, fn, a[0].integer, a[1].real);
    case shape(Type::Int32, Type::Single): return call_with(c, fn, a[0].integer, a[1].single);
    case shape(Type::Text, Type::None): return call_with(c, fn, a[0].text);
    case shape(Type::Text, Type::Text): return call_with(c, fn, a[0].text, a[1].text);
    default: return call_with(c, fn);  // no parameters
  }
}

const Command *find(const char *text) {
  const Command *found = nullptr;
  for (const Command &c : kCommands)
    if (std::strcmp(c.name, text) == 0) found = &c;
  return found;
}

}  // namespace commands
