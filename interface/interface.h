// The interface that every library of this kind offers: its 86 export names,
// each with its family, calling convention, the operation it reaches, its
// parameters in order and its result; and its 17 operations, each with what
// it does, the channels it addresses, the operation it pairs with and the
// order they are checked in. fictdev offers 80 of the names. The header, the
// export lists, fictcall's commands and fictcheck's probes are checked
// against or made from these tables.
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

// What an operation does with its channel.
enum class Kind : uint8_t {
  Reading,   // reads an input
  Write,     // sets an output, returning what it set
  ReadBack,  // gives what an output was last set to
  Name,      // the channel's name; the empty text for a channel the device lacks
  Text,      // a text of the device, with no channel
};

// The channels an operation addresses; each class has its own numbering.
enum class Channels : uint8_t { None, AnalogIn, AnalogOut, BinaryIn, BinaryOut };

// The result of a reading, a write or a read-back for a channel the device
// lacks, as an integer or as a real, whatever the channel class.
constexpr int32_t kInvalidChannel = -777;

struct Operation {
  Op op;
  Kind kind;
  Channels channels;
  // A write's read-back, or a read-back's write; the operation itself for
  // any other.
  Op pair;
  // For a name, the reading or read-back of its channels whose result is
  // kInvalidChannel for the channels that must have the empty name; the
  // operation itself for any other.
  Op teller;
};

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

// In the order they are checked: read-backs first, as the writes are read
// back through them; the readings and read-backs before the names whose
// invalid channels they tell.
inline constexpr Operation kOperationTable[] = {
    // clang-format off
    {Op::rsa,    Kind::ReadBack, Channels::AnalogOut, Op::sa,     Op::rsa},
    {Op::rsad,   Kind::ReadBack, Channels::AnalogOut, Op::sad,    Op::rsad},
    {Op::rsb,    Kind::ReadBack, Channels::BinaryOut, Op::sb,     Op::rsb},
    {Op::sa,     Kind::Write,    Channels::AnalogOut, Op::rsa,    Op::sa},
    {Op::sad,    Kind::Write,    Channels::AnalogOut, Op::rsad,   Op::sad},
    {Op::sb,     Kind::Write,    Channels::BinaryOut, Op::rsb,    Op::sb},
    {Op::ea,     Kind::Reading,  Channels::AnalogIn,  Op::ea,     Op::ea},
    {Op::ead,    Kind::Reading,  Channels::AnalogIn,  Op::ead,    Op::ead},
    {Op::eb,     Kind::Reading,  Channels::BinaryIn,  Op::eb,     Op::eb},
    {Op::nea,    Kind::Name,     Channels::AnalogIn,  Op::nea,    Op::ea},
    {Op::nead,   Kind::Name,     Channels::AnalogIn,  Op::nead,   Op::ead},
    {Op::nsa,    Kind::Name,     Channels::AnalogOut, Op::nsa,    Op::rsa},
    {Op::nsad,   Kind::Name,     Channels::AnalogOut, Op::nsad,   Op::rsad},
    {Op::neb,    Kind::Name,     Channels::BinaryIn,  Op::neb,    Op::eb},
    {Op::nsb,    Kind::Name,     Channels::BinaryOut, Op::nsb,    Op::rsb},
    {Op::titre,  Kind::Text,     Channels::None,      Op::titre,  Op::titre},
    {Op::detail, Kind::Text,     Channels::None,      Op::detail, Op::detail},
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

// The operations in the order they are checked.
static_assert(sizeof detail::kOperationTable / sizeof detail::kOperationTable[0] == kOpCount, "17 operations");
inline constexpr const Operation (&kOperations)[kOpCount] = detail::kOperationTable;

constexpr const Operation &operation(Op op) {
  size_t i = 0;
  while (i + 1 < kOpCount && kOperations[i].op != op) ++i;
  return kOperations[i];
}

// The type of the value a write sets, Type::None for any other operation.
constexpr Type value_type(Op op) {
  const Entry &p = plain(op);
  const size_t at = position(p, Role::Value);
  return at < kMaxParams ? p.params[at].type : Type::None;
}

constexpr bool has_channel(Op op) { return position(plain(op), Role::Channel) < kMaxParams; }
constexpr bool is_write(Op op) { return operation(op).kind == Kind::Write; }
constexpr bool is_read_back(Op op) { return operation(op).kind == Kind::ReadBack; }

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

// An operation's row against its plain export and the rows it names, which
// come before it in the check order.
constexpr bool operation_is_consistent(size_t at) {
  const Operation &o = kOperations[at];
  const Entry &p = plain(o.op);
  const Operation &pair = operation(o.pair), &teller = operation(o.teller);
  const size_t pair_at = static_cast<size_t>(&pair - kOperations);
  const size_t teller_at = static_cast<size_t>(&teller - kOperations);
  if (pair.op != o.pair || teller.op != o.teller) return false;
  if ((o.channels == Channels::None) == has_channel(o.op)) return false;
  if ((o.kind == Kind::Write) != (value_type(o.op) != Type::None)) return false;
  if ((o.kind == Kind::Name || o.kind == Kind::Text) != (p.result == Type::Text)) return false;
  if (o.kind == Kind::Text && o.channels != Channels::None) return false;
  switch (o.kind) {
    case Kind::Write:
      // Read back through its pair, as the type it sets, before it is checked.
      return pair.kind == Kind::ReadBack && pair.pair == o.op && pair.channels == o.channels && pair_at < at &&
             plain(pair.op).result == value_type(o.op) && p.result == value_type(o.op) && o.teller == o.op;
    case Kind::ReadBack: return pair.kind == Kind::Write && pair.pair == o.op && o.teller == o.op;
    case Kind::Name:
      // Told by a number of its own channels, checked before it.
      return o.pair == o.op && (teller.kind == Kind::Reading || teller.kind == Kind::ReadBack) &&
             teller.channels == o.channels && teller_at < at;
    default: return o.pair == o.op && o.teller == o.op;
  }
}

constexpr bool table_is_consistent() {
  for (size_t i = 0; i < kOpCount; ++i) {
    if (&operation(kOperations[i].op) != &kOperations[i]) return false;  // two rows of one operation
    if (!operation_is_consistent(i)) return false;
  }
  size_t fictdev = 0;
  bool plain_seen[kOpCount] = {};
  for (size_t i = 0; i < kEntryCount; ++i) {
    const Entry &e = kEntries[i];
    if (!entry_is_consistent(e)) return false;
    if (index_of(e.name) != i) return false;  // two rows of one name
    if (e.family == Family::Plain) {
      const size_t op = static_cast<size_t>(e.op);
      if (op >= kOpCount) return false;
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
