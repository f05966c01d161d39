// The interface that every library of this kind offers: its 86 export names,
// each with its family, calling convention, the operation it reaches, its
// parameters in order and its result. fictdev offers 80 of them. The header,
// the export lists, fictcall's commands and fictcheck's probes are checked
// against or made from this table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace iface {

enum class Family : uint8_t {
  Plain,    // the operation under its own name
  Std,      // the plain parameters, stdcall
  C,        // cdecl; writes take the channel first
  StdReal,  // every parameter a double, stdcall
  CReal,    // every parameter a double, cdecl, channel first
  StdText,  // every parameter and result a text, stdcall
  CText,    // the same, cdecl, channel first
  Single,   // a single-precision value, a floating-point result, stdcall
};

// Only 32-bit x86 tells the two apart.
enum class Convention : uint8_t { Stdcall, Cdecl };

enum class Type : uint8_t { None, Int32, Double, Float, Text };
enum class Role : uint8_t { None, Channel, Value };

// The seventeen operations of the apparatus; every export reaches one.
enum class Op : uint8_t { ea, nea, ead, nead, sa, nsa, rsa, sad, nsad, rsad, eb, neb, sb, nsb, rsb, titre, detail };
constexpr size_t kOpCount = 17;

struct Param {
  Type type;
  Role role;
};

constexpr size_t kMaxParams = 2;

struct Entry {
  const char *name;
  Family family;
  Convention convention;
  Op op;
  Param params[kMaxParams];  // in the export's order; Type::None where unused
  Type result;               // Int32, Double or Text
  bool in_fictdev;
  // A text export with a number result writes it into a buffer of this many
  // bytes, NUL included, cutting a longer text; 0 for every other export.
  uint8_t capacity;
};

namespace detail {

constexpr Param None{Type::None, Role::None};
constexpr Param ICh{Type::Int32, Role::Channel};
constexpr Param IVal{Type::Int32, Role::Value};
constexpr Param DCh{Type::Double, Role::Channel};
constexpr Param DVal{Type::Double, Role::Value};
constexpr Param FVal{Type::Float, Role::Value};
constexpr Param TCh{Type::Text, Role::Channel};
constexpr Param TVal{Type::Text, Role::Value};
constexpr Type I = Type::Int32, D = Type::Double, T = Type::Text;
constexpr bool kOthers = false;  // an export fictdev lacks

constexpr Convention convention_of(Family f) {
  return f == Family::C || f == Family::CReal || f == Family::CText ? Convention::Cdecl : Convention::Stdcall;
}

constexpr Entry row(const char *name, Family family, Op op, Param p0, Param p1, Type result,
                    bool in_fictdev = true, uint8_t capacity = 0) {
  return Entry{name, family, convention_of(family), op, {p0, p1}, result, in_fictdev, capacity};
}

constexpr Family Pl = Family::Plain, St = Family::Std, Cc = Family::C, SR = Family::StdReal, CR = Family::CReal,
                 ST = Family::StdText, CT = Family::CText, SG = Family::Single;

// In the order of the header, families first, then the six that fictdev lacks
// in their families' places.
inline constexpr Entry kTable[] = {
    // clang-format off
    row("ea", Pl, Op::ea, ICh, None, I),
    row("nea", Pl, Op::nea, ICh, None, T),
    row("ead", Pl, Op::ead, ICh, None, D),
    row("nead", Pl, Op::nead, ICh, None, T),
    row("sa", Pl, Op::sa, IVal, ICh, I),
    row("nsa", Pl, Op::nsa, ICh, None, T),
    row("rsa", Pl, Op::rsa, ICh, None, I),
    row("sad", Pl, Op::sad, DVal, ICh, D),
    row("nsad", Pl, Op::nsad, ICh, None, T),
    row("rsad", Pl, Op::rsad, ICh, None, D),
    row("eb", Pl, Op::eb, ICh, None, I),
    row("neb", Pl, Op::neb, ICh, None, T),
    row("sb", Pl, Op::sb, IVal, ICh, I),
    row("nsb", Pl, Op::nsb, ICh, None, T),
    row("rsb", Pl, Op::rsb, ICh, None, I),
    row("titre", Pl, Op::titre, None, None, T),
    row("detail", Pl, Op::detail, None, None, T),

    row("stdea", St, Op::ea, ICh, None, I),
    row("stdnea", St, Op::nea, ICh, None, T),
    row("stdead", St, Op::ead, ICh, None, D),
    row("stdnead", St, Op::nead, ICh, None, T),
    row("stdsa", St, Op::sa, IVal, ICh, I),
    row("stdnsa", St, Op::nsa, ICh, None, T),
    row("stdrsa", St, Op::rsa, ICh, None, I),
    row("stdsad", St, Op::sad, DVal, ICh, D),
    row("stdnsad", St, Op::nsad, ICh, None, T),
    row("stdrsad", St, Op::rsad, ICh, None, D),
    row("stdeb", St, Op::eb, ICh, None, I),
    row("stdneb", St, Op::neb, ICh, None, T),
    row("stdsb", St, Op::sb, IVal, ICh, I),
    row("stdnsb", St, Op::nsb, ICh, None, T),
    row("stdrsb", St, Op::rsb, ICh, None, I),
    row("stdtitre", St, Op::titre, None, None, T),
    row("stddetail", St, Op::detail, None, None, T),

    row("cea", Cc, Op::ea, ICh, None, I),
    row("cnea", Cc, Op::nea, ICh, None, T),
    row("cead", Cc, Op::ead, ICh, None, D),
    row("cnead", Cc, Op::nead, ICh, None, T),
    row("csa", Cc, Op::sa, ICh, IVal, I),
    row("cnsa", Cc, Op::nsa, ICh, None, T),
    row("crsa", Cc, Op::rsa, ICh, None, I, kOthers),
    row("csad", Cc, Op::sad, ICh, DVal, D),
    row("cnsad", Cc, Op::nsad, ICh, None, T),
    row("crsad", Cc, Op::rsad, ICh, None, D, kOthers),
    row("ceb", Cc, Op::eb, ICh, None, I),
    row("cneb", Cc, Op::neb, ICh, None, T),
    row("csb", Cc, Op::sb, ICh, IVal, I),
    row("cnsb", Cc, Op::nsb, ICh, None, T),
    row("crsb", Cc, Op::rsb, ICh, None, I, kOthers),
    row("ctitre", Cc, Op::titre, None, None, T),
    row("cdetail", Cc, Op::detail, None, None, T),

    row("stdeadouble", SR, Op::ead, DCh, None, D),
    row("stdneadouble", SR, Op::nead, DCh, None, T),
    row("stdsadouble", SR, Op::sad, DVal, DCh, D),
    row("stdnsadouble", SR, Op::nsad, DCh, None, T),
    row("stdebdouble", SR, Op::eb, DCh, None, D),
    row("stdnebdouble", SR, Op::neb, DCh, None, T),
    row("stdsbdouble", SR, Op::sb, DVal, DCh, D),
    row("stdnsbdouble", SR, Op::nsb, DCh, None, T),
    row("ceadouble", CR, Op::ead, DCh, None, D),
    row("cneadouble", CR, Op::nead, DCh, None, T),
    row("csadouble", CR, Op::sad, DCh, DVal, D),
    row("cnsadouble", CR, Op::nsad, DCh, None, T),
    row("cebdouble", CR, Op::eb, DCh, None, D),
    row("cnebdouble", CR, Op::neb, DCh, None, T),
    row("csbdouble", CR, Op::sb, DCh, DVal, D),
    row("cnsbdouble", CR, Op::nsb, DCh, None, T),

    row("stdeadstr", ST, Op::ead, TCh, None, T, true, 20),
    row("stdneadstr", ST, Op::nead, TCh, None, T),
    row("stdsadstr", ST, Op::sad, TVal, TCh, T, true, 20),
    row("stdnsadstr", ST, Op::nsad, TCh, None, T),
    row("stdebstr", ST, Op::eb, TCh, None, T, true, 20),
    row("stdnebstr", ST, Op::neb, TCh, None, T),
    row("stdsbstr", ST, Op::sb, TVal, TCh, T, true, 20),
    row("stdnsbstr", ST, Op::nsb, TCh, None, T),
    row("ceadstr", CT, Op::ead, TCh, None, T, true, 30),
    row("cneadstr", CT, Op::nead, TCh, None, T),
    row("csadstr", CT, Op::sad, TCh, TVal, T, true, 30),
    row("cnsadstr", CT, Op::nsad, TCh, None, T),
    row("cebstr", CT, Op::eb, TCh, None, T, true, 10),
    row("cnebstr", CT, Op::neb, TCh, None, T),
    row("csbstr", CT, Op::sb, TCh, TVal, T, true, 20),
    row("cnsbstr", CT, Op::nsb, TCh, None, T),

    // The floating-point result comes back in the floating-point return
    // register, read as a double.
    row("stdeas", SG, Op::ead, ICh, None, D, kOthers),
    row("stdsas", SG, Op::sad, ICh, FVal, D, kOthers),
    row("stdrsas", SG, Op::rsad, ICh, None, D, kOthers),
    // clang-format on
};

}  // namespace detail

constexpr size_t kEntryCount = 86;
static_assert(sizeof detail::kTable / sizeof detail::kTable[0] == kEntryCount, "86 names");
inline constexpr const Entry (&kEntries)[kEntryCount] = detail::kTable;

constexpr bool same_name(const char *a, const char *b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The entry's index, or kEntryCount for a name that is not the interface's.
constexpr size_t index_of(const char *name) {
  for (size_t i = 0; i < kEntryCount; ++i)
    if (same_name(kEntries[i].name, name)) return i;
  return kEntryCount;
}

constexpr size_t param_count(const Entry &e) {
  return e.params[0].type == Type::None ? 0 : e.params[1].type == Type::None ? 1 : 2;
}

// The bytes a 32-bit x86 caller pushes for the entry's parameters: 8 for a
// double, 4 for any other.
constexpr unsigned stack_bytes(const Entry &e) {
  unsigned bytes = 0;
  for (const Param &p : e.params) bytes += p.type == Type::None ? 0 : p.type == Type::Double ? 8 : 4;
  return bytes;
}

// The plain export of the operation: its own name and parameters.
constexpr const Entry &plain(Op op) {
  size_t i = 0;
  while (i + 1 < kEntryCount && !(kEntries[i].op == op && kEntries[i].family == Family::Plain)) ++i;
  return kEntries[i];
}

// Where the parameter of the given role sits in the entry, or kMaxParams.
constexpr size_t position(const Entry &e, Role role) {
  for (size_t i = 0; i < kMaxParams; ++i)
    if (e.params[i].type != Type::None && e.params[i].role == role) return i;
  return kMaxParams;
}

namespace detail {

// What a family makes of the plain parameter or result type t.
constexpr Type family_type(Family f, Type t, Role role) {
  switch (f) {
    case Family::StdReal:
    case Family::CReal: return t == Type::Text ? Type::Text : Type::Double;
    case Family::StdText:
    case Family::CText: return Type::Text;
    case Family::Single: return role == Role::Value ? Type::Float : t == Type::Double ? Type::Double : t;
    default: return t;
  }
}

constexpr bool entry_is_consistent(const Entry &e) {
  const Entry &p = plain(e.op);
  if (p.family != Family::Plain) return false;
  // Every name that begins with 'c' is cdecl, and no other.
  if ((e.name[0] == 'c') != (e.convention == Convention::Cdecl)) return false;
  if (param_count(e) != param_count(p)) return false;
  // The c families and the single-precision write put the channel first; the
  // others keep the plain order.
  const bool channel_first = e.family == Family::C || e.family == Family::CReal || e.family == Family::CText ||
                             e.family == Family::Single;
  for (size_t i = 0; i < param_count(p); ++i) {
    const Role role = p.params[i].role;
    const size_t at = channel_first && param_count(p) == 2 ? (role == Role::Channel ? 0 : 1) : i;
    if (e.params[at].role != role) return false;
    if (e.params[at].type != family_type(e.family, p.params[i].type, role)) return false;
  }
  if (e.result != family_type(e.family, p.result, Role::None)) return false;
  // Number results as text, and only those, have a buffer.
  const bool number_text = (e.family == Family::StdText || e.family == Family::CText) && p.result != Type::Text;
  return number_text == (e.capacity > 0);
}

constexpr bool table_is_consistent() {
  size_t fictdev = 0;
  bool plain_seen[kOpCount] = {};
  for (size_t i = 0; i < kEntryCount; ++i) {
    const Entry &e = kEntries[i];
    if (!entry_is_consistent(e)) return false;
    if (index_of(e.name) != i) return false;  // two rows of one name
    if (e.family == Family::Plain) {
      const size_t op = static_cast<size_t>(e.op);
      if (plain_seen[op]) return false;
      plain_seen[op] = true;
    }
    fictdev += e.in_fictdev ? 1 : 0;
  }
  for (const bool seen : plain_seen)
    if (!seen) return false;
  return fictdev == 80;
}
static_assert(table_is_consistent(), "the interface table contradicts itself");

}  // namespace detail

}  // namespace iface
