// The public header's declarations are the interface table's fictdev entries:
// the same names, and for each its convention, parameter types and result
// type. Checked as the library is compiled; nothing of it is in the library.
#include "fictdev.h"
#include "interface/interface.h"

namespace {

using iface::Convention;
using iface::Type;

// Compares two descriptions of the exports while compiling. The type of a pointer to each listed
// function is taken apart into a Declared record, which is then looked up by name in
// iface::kEntries and compared field by field. A final static_assert stops the build on any
// difference. The general type_of has no body, so a parameter or result type without a
// specialization below also stops the build.
template <typename T> constexpr Type type_of();
template <> constexpr Type type_of<int32_t>() { return Type::Int32; }
template <> constexpr Type type_of<double>() { return Type::Double; }
template <> constexpr Type type_of<float>() { return Type::Float; }
template <> constexpr Type type_of<const char *>() { return Type::Text; }

// One export as the header declares it, in a form that can be compared with an iface::Entry.
struct Declared {
  const char *name;
  bool convention_known;  // only 32-bit x86 has two
  Convention convention;
  Type params[iface::kMaxParams];
  Type result;
};

template <typename R, typename... A>
constexpr Declared declared(const char *name, bool known, Convention convention) {
  static_assert(sizeof...(A) <= iface::kMaxParams, "more parameters than the interface has");
  // The trailing None values fill unused places and keep the array from being empty when there are
  // no parameters. An export with one int32_t gives Int32, None, None, of which the first two are
  // kept. A larger kMaxParams would need more padding here and more elements in the next line.
  const Type params[] = {type_of<A>()..., Type::None, Type::None};
  return Declared{name, known, convention, {params[0], params[1]}, type_of<R>()};
}

// Left undefined, so that a function pointer matching no specialization below is a compile error.
template <typename F> struct Signature;
#if defined(__i386__)
// On 32-bit x86 the calling convention is part of the pointer's type, which lets these two
// specializations tell the conventions apart.
template <typename R, typename... A> struct Signature<R(FICTDEV_STDCALL *)(A...)> {
  static constexpr Declared of(const char *name) { return declared<R, A...>(name, true, Convention::Stdcall); }
};
template <typename R, typename... A> struct Signature<R(FICTDEV_CDECL *)(A...)> {
  static constexpr Declared of(const char *name) { return declared<R, A...>(name, true, Convention::Cdecl); }
};
#else
template <typename R, typename... A> struct Signature<R (*)(A...)> {
  // Stdcall merely fills the field here: with the known flag false, matches() does not look at it.
  static constexpr Declared of(const char *name) { return declared<R, A...>(name, false, Convention::Stdcall); }
};
#endif

// The leading :: picks the global export, and #f supplies the name to look up, so the name and the
// type cannot drift apart.
#define DECLARED(f) Signature<decltype(&::f)>::of(#f)

// A new fictdev export has to be added both here and to the interface table, or the counts will
// differ and the build will stop.
constexpr Declared kDeclared[] = {
    DECLARED(ea),          DECLARED(nea),          DECLARED(ead),          DECLARED(nead),
    DECLARED(sa),          DECLARED(nsa),          DECLARED(rsa),          DECLARED(sad),
    DECLARED(nsad),        DECLARED(rsad),         DECLARED(eb),           DECLARED(neb),
    DECLARED(sb),          DECLARED(nsb),          DECLARED(rsb),          DECLARED(titre),
    DECLARED(detail),      DECLARED(stdea),        DECLARED(stdnea),       DECLARED(stdead),
    DECLARED(stdnead),     DECLARED(stdsa),        DECLARED(stdnsa),       DECLARED(stdrsa),
    DECLARED(stdsad),      DECLARED(stdnsad),      DECLARED(stdrsad),      DECLARED(stdeb),
    DECLARED(stdneb),      DECLARED(stdsb),        DECLARED(stdnsb),       DECLARED(stdrsb),
    DECLARED(stdtitre),    DECLARED(stddetail),    DECLARED(cea),          DECLARED(cnea),
    DECLARED(cead),        DECLARED(cnead),        DECLARED(csa),          DECLARED(cnsa),
    DECLARED(csad),        DECLARED(cnsad),        DECLARED(ceb),          DECLARED(cneb),
    DECLARED(csb),         DECLARED(cnsb),         DECLARED(ctitre),       DECLARED(cdetail),
    DECLARED(stdeadouble), DECLARED(stdneadouble), DECLARED(stdsadouble),  DECLARED(stdnsadouble),
    DECLARED(stdebdouble), DECLARED(stdnebdouble), DECLARED(stdsbdouble),  DECLARED(stdnsbdouble),
    DECLARED(ceadouble),   DECLARED(cneadouble),   DECLARED(csadouble),    DECLARED(cnsadouble),
    DECLARED(cebdouble),   DECLARED(cnebdouble),   DECLARED(csbdouble),    DECLARED(cnsbdouble),
    DECLARED(stdeadstr),   DECLARED(stdneadstr),   DECLARED(stdsadstr),    DECLARED(stdnsadstr),
    DECLARED(stdebstr),    DECLARED(stdnebstr),    DECLARED(stdsbstr),     DECLARED(stdnsbstr),
    DECLARED(ceadstr),     DECLARED(cneadstr),     DECLARED(csadstr),      DECLARED(cnsadstr),
    DECLARED(cebstr),      DECLARED(cnebstr),      DECLARED(csbstr),       DECLARED(cnsbstr),
};

#undef DECLARED

constexpr bool matches(const Declared &d) {
  const size_t i = iface::index_of(d.name);
  // index_of answers kEntryCount for an unknown name; this test must come before the lookup, which
  // would otherwise read past the table.
  if (i == iface::kEntryCount) return false;
  const iface::Entry &e = iface::kEntries[i];
  if (!e.in_fictdev || d.result != e.result) return false;
  if (d.convention_known && d.convention != e.convention) return false;
  // The unused places are compared too, so an export with one parameter does not match an entry
  // with two.
  for (size_t p = 0; p < iface::kMaxParams; ++p)
    if (d.params[p] != e.params[p].type) return false;
  return true;
}

// Each declaration is a fictdev entry, once, and every fictdev entry is declared.
constexpr bool header_is_the_table() {
  size_t fictdev_entries = 0;
  for (const iface::Entry &e : iface::kEntries) fictdev_entries += e.in_fictdev ? 1 : 0;
  constexpr size_t count = sizeof kDeclared / sizeof kDeclared[0];
  // Equal counts, a match for each record and no repeated name together make the pairing one to
  // one. The count alone would miss a list that names ea twice and leaves out eb.
  if (count != fictdev_entries) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!matches(kDeclared[i])) return false;
    // Looking only at earlier records compares each pair once and never a record with itself.
    for (size_t j = 0; j < i; ++j)
      if (iface::same_name(kDeclared[i].name, kDeclared[j].name)) return false;
  }
  return true;
}
static_assert(header_is_the_table(), "include/fictdev.h and interface/interface.h differ");

}  // namespace
