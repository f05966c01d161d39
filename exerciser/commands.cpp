// The command table: each command's export, parameters and result kind, its look-up by name and the names nearest a typo.
#include "commands.h"

#include <algorithm>
#include <cstring>

#include "fixedtext.h"

namespace commands {

// Turns a list of names into constant command records while compiling, then answers look-ups on
// them at run time. Each row of the table goes through cmd, which takes the binding index,
// interface entry and result kind from the name alone, so a row states only its parameters. A
// static_assert then checks the finished table against the binding list and the interface. At run
// time the tables are only scanned: find and is_export want an exact name, and nearest ranks the
// commands by edit distance when there is none.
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

// Cannot be mistaken for an index: with 72 names the highest is 71.
constexpr uint8_t kNoBinding = 0xFF;

constexpr uint8_t binding_of(const char *name) {
  for (size_t i = 0; i < kBindingCount; ++i)
    if (iface::same_name(kBindingNames[i], name)) return static_cast<uint8_t>(i);
  return kNoBinding;
}

using P = Param;

// Whatever is neither Int32 nor Double counts as Text, so a new result type in the interface needs
// a case here.
constexpr Kind kind_of(iface::Type result) {
  return result == iface::Type::Int32 ? Kind::Integer : result == iface::Type::Double ? Kind::Real : Kind::Text;
}

template <Param... Ps>
constexpr Command cmd(const char *name) {
  const size_t entry = iface::index_of(name);
  // index_of gives kEntryCount for an unknown name. Entry 0 is then read merely to stay within the
  // array; the table check rejects such a record.
  const iface::Entry &e = iface::kEntries[entry < iface::kEntryCount ? entry : 0];
  // The two added None fill the unused places: cmd<> yields None, None and cmd<P::I3> yields I3,
  // None. Only the first two are kept.
  const Param params[] = {Ps..., Param::None, Param::None};
  Command c{{}, binding_of(name), static_cast<uint8_t>(entry), kind_of(e.result), {params[0], params[1]}};
  // The field holds ten characters and the zero, which stdnsadstr uses in full; a longer name
  // stops the compilation.
  fixedtext::copy(c.name, name);
  return c;
}

}  // namespace

// Parameters stand in the export's own order, which differs between variants: with the numbers 11
// and 22, sad receives 22.0 then 11, but csad receives 11 then 22.0. The bound names stdeadouble,
// ceadouble, stdrsb and crsb have no row. Row order also decides which of several equally near
// names are suggested first.
constexpr Command kCommands[kCommandCount] = {
    cmd<P::I3>("ea"),                 cmd<P::I3>("nea"),
    cmd<P::I3>("ead"),                cmd<P::I3>("nead"),
    cmd<P::I3, P::I4>("sa"),          cmd<P::I3>("nsa"),
    cmd<P::I3>("rsa"),                cmd<P::R4, P::I3>("sad"),
    cmd<P::I3>("nsad"),               cmd<P::I3>("rsad"),
    cmd<P::I3>("eb"),                 cmd<P::I3>("neb"),
    cmd<P::I3, P::I4>("sb"),          cmd<P::I3>("nsb"),
    cmd<P::I3>("rsb"),                cmd<>("titre"),
    cmd<>("detail"),                  cmd<P::I3>("stdea"),
    cmd<P::I3>("cea"),                cmd<P::I3>("stdnea"),
    cmd<P::I3>("cnea"),               cmd<P::I3>("stdead"),
    cmd<P::I3>("cead"),               cmd<P::I3>("stdeas"),
    cmd<P::I3>("stdnead"),            cmd<P::I3>("cnead"),
    cmd<P::I3, P::I4>("stdsa"),       cmd<P::I3, P::I4>("csa"),
    cmd<P::I3>("stdnsa"),             cmd<P::I3>("cnsa"),
    cmd<P::I3>("stdrsa"),             cmd<P::I3>("crsa"),
    cmd<P::R4, P::I3>("stdsad"),      cmd<P::I3, P::R4>("csad"),
    cmd<P::I3, P::S4>("stdsas"),      cmd<P::I3>("stdnsad"),
    cmd<P::I3>("cnsad"),              cmd<P::I3>("stdrsad"),
    cmd<P::I3>("crsad"),              cmd<P::I3>("stdrsas"),
    cmd<P::I3>("stdeb"),              cmd<P::I3>("ceb"),
    cmd<P::I3>("stdneb"),             cmd<P::I3>("cneb"),
    cmd<P::I3, P::I4>("stdsb"),       cmd<P::I3, P::I4>("csb"),
    cmd<P::I3>("stdnsb"),             cmd<P::I3>("cnsb"),
    cmd<>("stdtitre"),                cmd<>("ctitre"),
    cmd<>("stddetail"),               cmd<>("cdetail"),
    cmd<P::T3>("stdeadstr"),          cmd<P::T3>("stdneadstr"),
    cmd<P::T3, P::T4>("stdsadstr"),   cmd<P::T3>("stdnsadstr"),
    cmd<P::T3>("stdebstr"),           cmd<P::T3>("stdnebstr"),
    cmd<P::T3, P::T4>("stdsbstr"),    cmd<P::T3>("stdnsbstr"),
    cmd<P::T3>("ceadstr"),            cmd<P::T3>("cneadstr"),
    cmd<P::T3, P::T4>("csadstr"),     cmd<P::T3>("cnsadstr"),
    cmd<P::T3>("cebstr"),             cmd<P::T3>("cnebstr"),
    cmd<P::T3, P::T4>("csbstr"),      cmd<P::T3>("cnsbstr"),
};

namespace {

// I3 and I4 give the same type, as do T3 and T4, so the table check cannot notice one written for
// the other.
constexpr iface::Type type_of(Param p) {
  switch (p) {
    case Param::I3:
    case Param::I4: return iface::Type::Int32;
    case Param::R4: return iface::Type::Double;
    case Param::S4: return iface::Type::Float;
    case Param::T3:
    case Param::T4: return iface::Type::Text;
    case Param::None: break;
  }
  return iface::Type::None;
}

// Every record names a bound export of the interface, once, and passes it
// exactly the parameters the interface gives it, by type and count: its
// caller is the interface's, so no record reaches an export without its
// arguments.
constexpr bool table_is_consistent() {
  for (const char *name : kBindingNames)
    if (iface::index_of(name) == iface::kEntryCount) return false;
  for (size_t i = 0; i < kCommandCount; ++i) {
    const Command &c = kCommands[i];
    // An empty name is a row left zeroed because kCommandCount exceeds the rows written. The
    // entry's range must be tested before it is used as an index below.
    if (!c.name[0] || c.binding == kNoBinding || c.entry >= iface::kEntryCount) return false;
    const iface::Entry &e = iface::kEntries[c.entry];
    if (!iface::same_name(e.name, c.name)) return false;
    // Unused places are compared too, None against None, which is how the count of parameters is
    // checked.
    for (size_t p = 0; p < kMaxParams; ++p)
      if (type_of(c.params[p]) != e.params[p].type) return false;
    // binding_of gives equal names the same index, so a repeated index means a command listed
    // twice.
    for (size_t j = 0; j < i; ++j)
      if (kCommands[j].binding == c.binding) return false;
  }
  return true;
}
static_assert(table_is_consistent(), "command table out of step with the binding list or the interface");

}  // namespace

// Compared here, not by the C library: binding its strcmp on first use costs
// a run more than comparing all the names.
const Command *find(const char *text) {
  const Command *found = nullptr;
  // Names are unique, so at most one record matches. An empty text matches none; text is read at
  // once and must not be null.
  for (const Command &c : kCommands)
    if (c.name[0] == text[0] && iface::same_name(c.name, text)) found = &c;
  return found;
}

namespace {

// The interface's names held as text, not as pointers, for the same reason
// as the commands.
constexpr size_t kExportNameSize = 16;
struct ExportName {
  char text[kExportNameSize];
};
// Wraps the array because a function cannot return a bare one.
struct ExportNames {
  ExportName names[iface::kEntryCount];
};

constexpr ExportNames export_names() {
  ExportNames all{};
  for (size_t i = 0; i < iface::kEntryCount; ++i) fixedtext::copy(all.names[i].text, iface::kEntries[i].name);
  return all;
}
constexpr ExportNames kExportNames = export_names();

}  // namespace

bool is_export(const char *text) {
  for (const ExportName &name : kExportNames.names)
    if (name.text[0] == text[0] && iface::same_name(name.text, text)) return true;
  return false;
}

namespace {

constexpr size_t kLongestName = 16;

// ASCII letters only, whatever the locale; other bytes stay as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Twice the edit distance, a change of case alone costing 1; a text longer
// than any name is as far as it is long.
unsigned distance(const char *text, const char *name) {
  const size_t n = std::strlen(name), m = std::strlen(text);
  if (m > kLongestName || n > kLongestName) return static_cast<unsigned>(2 * std::max(m, n));
  // One row of the edit table is enough: after i characters of text, row[j] is the cost of turning
  // them into the first j characters of name. The length test above keeps j within it.
  unsigned row[kLongestName + 1];
  for (size_t j = 0; j <= n; ++j) row[j] = static_cast<unsigned>(2 * j);
  for (size_t i = 1; i <= m; ++i) {
    // Holds the previous row's value at j - 1, which row[j - 1] has already lost by the time it is
    // needed.
    unsigned diagonal = row[0];
    row[0] = static_cast<unsigned>(2 * i);
    for (size_t j = 1; j <= n; ++j) {
      const char a = text[i - 1], b = name[j - 1];
      const unsigned change = a == b ? 0 : lower(a) == lower(b) ? 1 : 2;
      // The cheapest of dropping a character of text, inserting one of name, or changing one into
      // the other. "EA" against "ea" costs 1 + 1 = 2, as much as one full edit.
      const unsigned best = std::min({row[j] + 2, row[j - 1] + 2, diagonal + change});
      diagonal = row[j];
      row[j] = best;
    }
  }
  return row[n];
}

}  // namespace

size_t nearest(const char *text, const Command **out, size_t max) {
  // An empty text costs twice a name's length, so the two-letter names, at 4, are still offered
  // for it.
  unsigned best = ~0u;
  for (const Command &c : kCommands) best = std::min(best, distance(text, c.name));
  // Farther than two edits, a name is no likelier than any other.
  if (best > 4) return 0;
  size_t count = 0;
  // A second pass, since the best distance is known only after the first. For "eaa" the best is 2,
  // and ea and ead are written in that order.
  for (const Command &c : kCommands)
    if (count < max && distance(text, c.name) == best) out[count++] = &c;
  return count;
}

}  // namespace commands
