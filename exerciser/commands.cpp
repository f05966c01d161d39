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

template <Param... Ps>
constexpr Command cmd(const char *name, Convention convention, Kind result) {
  return make_command<Ps...>(name, binding_of(name), convention, result);
}

}  // namespace

constexpr Command kCommands[kCommandCount] = {
    cmd<P::I3>("ea", S, Int),               cmd<P::I3>("nea", S, Txt),
    cmd<P::I3>("ead", S, Real),             cmd<P::I3>("nead", S, Txt),
    cmd<P::I3, P::I4>("sa", S, Int),        cmd<P::I3>("nsa", S, Txt),
    cmd<P::I3>("rsa", S, Int),              cmd<P::R4, P::I3>("sad", S, Real),
    cmd<P::I3>("nsad", S, Txt),             cmd<P::I3>("rsad", S, Real),
    cmd<P::I3>("eb", S, Int),               cmd<P::I3>("neb", S, Txt),
    cmd<P::I3, P::I4>("sb", S, Int),        cmd<P::I3>("nsb", S, Txt),
    cmd<P::I3>("rsb", S, Int),              cmd<>("titre", S, Txt),
    cmd<>("detail", S, Txt),                cmd<P::I3>("stdea", S, Int),
    cmd<P::I3>("cea", C, Int),              cmd<P::I3>("stdnea", S, Txt),
    cmd<P::I3>("cnea", C, Txt),             cmd<P::I3>("stdead", S, Real),
    cmd<P::I3>("cead", C, Real),            cmd<P::I3>("stdeas", S, Real),
    cmd<P::I3>("stdnead", S, Txt),          cmd<P::I3>("cnead", C, Txt),
    cmd<P::I3, P::I4>("stdsa", S, Int),     cmd<P::I3, P::I4>("csa", C, Int),
    cmd<P::I3>("stdnsa", S, Txt),           cmd<P::I3>("cnsa", C, Txt),
    cmd<P::I3>("stdrsa", S, Int),           cmd<P::I3>("crsa", C, Int),
    cmd<P::R4, P::I3>("stdsad", S, Real),   cmd<P::I3, P::R4>("csad", C, Real),
    cmd<P::I3, P::S4>("stdsas", S, Real),   cmd<P::I3>("stdnsad", S, Txt),
    cmd<P::I3>("cnsad", C, Txt),            cmd<P::I3>("stdrsad", S, Real),
    cmd<P::I3>("crsad", C, Real),           cmd<P::I3>("stdrsas", S, Real),
    cmd<P::I3>("stdeb", S, Int),            cmd<P::I3>("ceb", C, Int),
    cmd<P::I3>("stdneb", S, Txt),           cmd<P::I3>("cneb", C, Txt),
    cmd<P::I3, P::I4>("stdsb", S, Int),     cmd<P::I3, P::I4>("csb", C, Int),
    cmd<P::I3>("stdnsb", S, Txt),           cmd<P::I3>("cnsb", C, Txt),
    cmd<>("stdtitre", S, Txt),              cmd<>("ctitre", C, Txt),
    cmd<>("stddetail", S, Txt),             cmd<>("cdetail", C, Txt),
    cmd<P::T3>("stdeadstr", S, Txt),        cmd<P::T3>("stdneadstr", S, Txt),
    cmd<P::T3, P::T4>("stdsadstr", S, Txt), cmd<P::T3>("stdnsadstr", S, Txt),
    cmd<P::T3>("stdebstr", S, Txt),         cmd<P::T3>("stdnebstr", S, Txt),
    cmd<P::T3, P::T4>("stdsbstr", S, Txt),  cmd<P::T3>("stdnsbstr", S, Txt),
    cmd<P::T3>("ceadstr", C, Txt),          cmd<P::T3>("cneadstr", C, Txt),
    cmd<P::T3, P::T4>("csadstr", C, Txt),   cmd<P::T3>("cnsadstr", C, Txt),
    cmd<P::T3>("cebstr", C, Txt),           cmd<P::T3>("cnebstr", C, Txt),
    cmd<P::T3, P::T4>("csbstr", C, Txt),    cmd<P::T3>("cnsbstr", C, Txt),
};

namespace {

// Every record names a bound export, once, and uses its family's convention
// (names beginning with 'c' are cdecl, all others stdcall).
constexpr bool table_is_consistent() {
  for (size_t i = 0; i < kCommandCount; ++i) {
    const Command &c = kCommands[i];
    if (!c.name || c.binding == kNoBinding) return false;
    if ((c.name[0] == 'c') != (c.convention == C)) return false;
    for (size_t j = 0; j < i; ++j)
      if (kCommands[j].binding == c.binding) return false;
  }
  return true;
}
static_assert(table_is_consistent(), "command table out of step with the binding list");

}  // namespace

const Command *find(const char *text) {
  const Command *found = nullptr;
  for (const Command &c : kCommands)
    if (std::strcmp(c.name, text) == 0) found = &c;
  return found;
}

}  // namespace commands
