#include "check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "exporttable.h"
#include "fault.h"
#include "interface/interface.h"
#include "numeric/numeric.h"
#include "probe.h"
#include "text.h"
#include "textconv.h"

namespace check {
namespace {

using iface::Entry;
using iface::Family;
using iface::Op;
using iface::Role;
using iface::Type;

constexpr int32_t kInvalidChannel = -777;

// Several channels, valid and not on any device, and values unlike them, so
// that a swapped or mistyped parameter shows.
constexpr int32_t kChannels[] = {0, 1, 2, 3, 4, 7, -1, 100, INT32_MAX, INT32_MIN};
constexpr int32_t kWriteChannels[] = {0, 1, 2, 3, 7, -1, INT32_MIN};
constexpr int32_t kIntValues[] = {6, -5, 12345, 1000000007, -2147483647};
constexpr double kRealValues[] = {3.0, -2.5, 0.375, 12345.678, 1e20, 7e-9};
constexpr float kSingleValues[] = {3.0f, -2.5f, 0.375f, 0.1f, 1e20f, 7e-9f};

// What the real-number variants round: halfway cases both ways, values that
// truncation or rounding away from zero would change, and what no 32-bit
// integer holds.
const double kRoundedChannels[] = {0.5, 1.5, 2.5, 3.5, -0.5, -1.5, -2.5, 0.7, 1.4999999999999998,
                                   4294967296.0, 4294967297.0, -4294967295.0, 2147483647.5, 1e300,
                                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
const double kRoundedValues[] = {2.5, 3.5, -2.5, 7.5, -0.5, 0.7, 1e10, -3e9, 4294967297.0,
                                 std::numeric_limits<double>::quiet_NaN()};

// What the text variants parse: blanks, radix forms, signs, wrapping, text
// after the number, no number at all, a null pointer.
struct TextArg {
  const char *text;  // null: a null pointer
};
constexpr TextArg kChannelTexts[] = {{" 1"}, {"1.9"}, {"&H1"}, {"&h3"}, {"&B1"}, {"&o7"}, {"&11"}, {"&"},
                                     {"+1"}, {"-1"}, {"4294967297"}, {"12abc"}, {"abc"}, {""}, {nullptr},
                                     {"\t1"}, {" &H1"}};
constexpr TextArg kWriteChannelTexts[] = {{" 1"}, {"1.9"}, {"&H1"}, {"abc"}, {""}, {nullptr}};
constexpr TextArg kIntValueTexts[] = {{"7"}, {"2.7"}, {"&H10"}, {"-5"}, {"4000000000"}, {"+12"}, {" 9"},
                                      {"x"}, {""}, {nullptr}};
constexpr TextArg kRealValueTexts[] = {{"3"}, {"1.5d1"}, {"&H10"}, {"1e20"}, {"7e-9"}, {"-2.5"}, {"0x1p-2"},
                                       {"1,5"}, {" 2"}, {"abc"}, {""}, {nullptr}};

uint64_t bits_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

bool same_double(double a, double b) { return bits_of(a) == bits_of(b) || (std::isnan(a) && std::isnan(b)); }

double single(double x) { return static_cast<double>(numeric::double_to_single(x)); }

std::string int_text(int32_t n) {
  char out[textconv::kIntTextSize];
  return std::string(out, textconv::int_to_text(n, out));
}

std::string double_text(double x) {
  char out[textconv::kDoubleTextSize];
  return std::string(out, textconv::double_to_text(x, out));
}

// --- Operations ---------------------------------------------------------------

const Entry &plain_of(Op op) { return iface::plain(op); }

Type value_type(Op op) {
  const Entry &p = plain_of(op);
  const size_t at = iface::position(p, Role::Value);
  return at < iface::kMaxParams ? p.params[at].type : Type::None;
}

bool has_channel(Op op) { return iface::position(plain_of(op), Role::Channel) < iface::kMaxParams; }
bool is_write(Op op) { return value_type(op) != Type::None; }

bool is_candidate(const Entry &e) {
  return e.family == Family::Plain || e.family == Family::Std || e.family == Family::C;
}

// The read-back of each write, and the write of each read-back.
Op read_back_of(Op write) { return write == Op::sa ? Op::rsa : write == Op::sad ? Op::rsad : Op::rsb; }
Op write_of(Op read_back) { return read_back == Op::rsa ? Op::sa : read_back == Op::rsad ? Op::sad : Op::sb; }
bool is_read_back(Op op) { return op == Op::rsa || op == Op::rsad || op == Op::rsb; }

// The numeric operation that tells a name operation's invalid channels by
// its error result.
bool partner_of(Op name, Op *partner) {
  switch (name) {
    case Op::nea: *partner = Op::ea; return true;
    case Op::nead: *partner = Op::ead; return true;
    case Op::nsa: *partner = Op::rsa; return true;
    case Op::nsad: *partner = Op::rsad; return true;
    case Op::neb: *partner = Op::eb; return true;
    case Op::nsb: *partner = Op::rsb; return true;
    default: return false;
  }
}

// Read-backs first, as the writes are read back through them; the readings
// and read-backs before the names whose invalid channels they tell.
constexpr Op kOrder[] = {Op::rsa, Op::rsad, Op::rsb, Op::sa, Op::sad, Op::sb, Op::ea, Op::ead, Op::eb,
                         Op::nea, Op::nead, Op::nsa, Op::nsad, Op::neb, Op::nsb, Op::titre, Op::detail};
static_assert(sizeof kOrder / sizeof kOrder[0] == iface::kOpCount, "every operation once");

// --- Cases ------------------------------------------------------------------

// The arguments of the plain operation: its channel and its value.
struct Plain {
  int32_t channel = 0;
  int32_t ivalue = 0;
  double dvalue = 0;

  bool operator<(const Plain &o) const {
    if (channel != o.channel) return channel < o.channel;
    if (ivalue != o.ivalue) return ivalue < o.ivalue;
    return bits_of(dvalue) < bits_of(o.dvalue);
  }
};

// One call of an export, and the plain call it must agree with.
struct Case {
  Args args;
  Plain plain;
  std::string note;  // how the plain arguments come from the export's
};

void set_text(Args *args, size_t i, const char *text) {
  args->null_text[i] = text == nullptr;
  args->text[i] = text ? text : "";
}

// The export's arguments for the plain ones, converted exactly.
Args args_for(const Entry &e, const Plain &p) {
  Args a;
  const Type vtype = value_type(e.op);
  for (size_t i = 0; i < iface::param_count(e); ++i) {
    const bool channel = e.params[i].role == Role::Channel;
    switch (e.params[i].type) {
      case Type::Int32: a.arg[i].integer = channel ? p.channel : p.ivalue; break;
      case Type::Double:
        a.arg[i].real = channel ? p.channel : vtype == Type::Int32 ? p.ivalue : p.dvalue;
        break;
      case Type::Float: a.arg[i].single = static_cast<float>(p.dvalue); break;
      case Type::Text:
        a.text[i] = channel ? int_text(p.channel) : vtype == Type::Int32 ? int_text(p.ivalue) : double_text(p.dvalue);
        break;
      case Type::None: break;
    }
  }
  return a;
}

Case exact_case(const Entry &e, const Plain &p) {
  Case c{args_for(e, p), p, {}};
  // A text carries 16 digits: the plain value is the one it reads as.
  if (e.family == Family::StdText || e.family == Family::CText) {
    for (size_t i = 0; i < iface::param_count(e); ++i) {
      const char *t = c.args.text[i].c_str();
      if (e.params[i].role == Role::Channel) c.plain.channel = textconv::text_to_int(t);
      else if (value_type(e.op) == Type::Int32) c.plain.ivalue = textconv::text_to_int(t);
      else c.plain.dvalue = textconv::text_to_double(t);
    }
  }
  return c;
}

std::vector<Plain> common_plains(Op op) {
  std::vector<Plain> out;
  if (!has_channel(op)) {
    out.push_back(Plain{});
  } else if (!is_write(op)) {
    for (const int32_t c : kChannels) out.push_back(Plain{c, 0, 0});
  } else if (value_type(op) == Type::Int32) {
    for (const int32_t v : kIntValues)
      for (const int32_t c : kWriteChannels) out.push_back(Plain{c, v, 0});
  } else {
    for (const double v : kRealValues)
      for (const int32_t c : kWriteChannels) out.push_back(Plain{c, 0, v});
  }
  return out;
}

std::string rounding_note(double x, int32_t *n) {
  if (numeric::round_to_int32(x, n)) return static_cast<double>(*n) == x ? "" : number(x) + " rounds to " + number(*n);
  *n = INT32_MIN;
  return number(x) + " becomes " + number(*n);
}

void join(std::string *note, const std::string &more) {
  if (more.empty()) return;
  if (!note->empty()) *note += "; ";
  *note += more;
}

// A real-number variant's channel x (and, for the binary write, value y).
Case rounded_case(const Entry &e, double x, double y, bool value_rounded) {
  Case c;
  const size_t ch = iface::position(e, Role::Channel), val = iface::position(e, Role::Value);
  c.args.arg[ch].real = x;
  join(&c.note, rounding_note(x, &c.plain.channel));
  if (val < iface::kMaxParams) {
    c.args.arg[val].real = y;
    if (value_rounded) join(&c.note, rounding_note(y, &c.plain.ivalue));
    else c.plain.dvalue = y;
  }
  return c;
}

std::string text_arg(const TextArg &t) { return t.text ? quoted(t.text) : "NULL"; }

// A text variant's channel and value texts.
Case parsed_case(const Entry &e, const TextArg &channel, const TextArg *value) {
  Case c;
  const size_t ch = iface::position(e, Role::Channel), val = iface::position(e, Role::Value);
  set_text(&c.args, ch, channel.text);
  c.plain.channel = textconv::text_to_int(channel.text);
  if (!channel.text || channel.text != int_text(c.plain.channel))
    join(&c.note, text_arg(channel) + " reads as " + number(c.plain.channel));
  if (value && val < iface::kMaxParams) {
    set_text(&c.args, val, value->text);
    std::string read;
    if (value_type(e.op) == Type::Int32) {
      c.plain.ivalue = textconv::text_to_int(value->text);
      read = number(c.plain.ivalue);
    } else {
      c.plain.dvalue = textconv::text_to_double(value->text);
      read = number(c.plain.dvalue);
    }
    if (!value->text || value->text != read) join(&c.note, text_arg(*value) + " reads as " + read);
  }
  return c;
}

// Every call a member of its operation is checked with.
std::vector<Case> cases_of(const Entry &e) {
  std::vector<Case> cases;
  const Op op = e.op;
  if (e.family == Family::Single && is_write(op)) {
    for (const float v : kSingleValues)
      for (const int32_t c : kWriteChannels) cases.push_back(exact_case(e, Plain{c, 0, static_cast<double>(v)}));
    return cases;
  }
  for (const Plain &p : common_plains(op)) cases.push_back(exact_case(e, p));
  if (e.family == Family::StdReal || e.family == Family::CReal) {
    const bool int_value = value_type(op) == Type::Int32;
    const double fixed = int_value ? 6.0 : 3.0;
    for (const double x : kRoundedChannels) cases.push_back(rounded_case(e, x, fixed, int_value));
    if (int_value)
      for (const double y : kRoundedValues)
        for (const double x : {0.0, 1.0}) cases.push_back(rounded_case(e, x, y, true));
  } else if (e.family == Family::StdText || e.family == Family::CText) {
    if (!is_write(op)) {
      for (const TextArg &t : kChannelTexts) cases.push_back(parsed_case(e, t, nullptr));
    } else {
      const TextArg fixed = {value_type(op) == Type::Int32 ? "6" : "3"};
      for (const TextArg &t : kWriteChannelTexts) cases.push_back(parsed_case(e, t, &fixed));
      const TextArg *values = value_type(op) == Type::Int32 ? kIntValueTexts : kRealValueTexts;
      const size_t count = value_type(op) == Type::Int32 ? sizeof kIntValueTexts / sizeof kIntValueTexts[0]
                                                          : sizeof kRealValueTexts / sizeof kRealValueTexts[0];
      for (size_t i = 0; i < count; ++i)
        for (const TextArg channel : {TextArg{"0"}, TextArg{"1"}}) cases.push_back(parsed_case(e, channel, &values[i]));
    }
  }
  return cases;
}

// --- Observations -------------------------------------------------------------

struct Seen {
  bool ok = false;
  Result result;
  bool read_back = false;
  Result back;  // the read-back after a write
};

struct Context {
  std::vector<Probe> probes;               // one for each entry, in the table's order
  int reference[iface::kOpCount];          // the probe whose behaviour is the operation's, or -1
  Context() { std::fill(std::begin(reference), std::end(reference), -1); }

  Probe *reference_of(Op op) {
    const int r = reference[static_cast<size_t>(op)];
    return r >= 0 && probes[static_cast<size_t>(r)].usable() ? &probes[static_cast<size_t>(r)] : nullptr;
  }

  // The write that sets a channel before it is written or read back: the
  // first of the plain, std and c exports that still answers.
  Probe *primer(Op write) {
    for (Probe &p : probes)
      if (p.entry().op == write && is_candidate(p.entry()) && p.usable()) return &p;
    return nullptr;
  }
};

// A value of the channel's own before each call that writes it or reads it
// back, so that the state it starts from is the same for every export.
void prime(Context &ctx, Op write, int32_t channel) {
  Probe *p = ctx.primer(write);
  if (!p) return;
  const uint32_t k = static_cast<uint32_t>(channel) % 61;
  const Plain plain{channel, static_cast<int32_t>(20000 + k), 200.25 + k};
  Result ignored;
  p->call(args_for(p->entry(), plain), &ignored);
}

Seen observe(Context &ctx, Probe &probe, const Case &c) {
  const Op op = probe.entry().op;
  Seen s;
  if (is_write(op)) prime(ctx, op, c.plain.channel);
  if (is_read_back(op)) prime(ctx, write_of(op), c.plain.channel);
  s.ok = probe.call(c.args, &s.result);
  if (!s.ok || !is_write(op)) return s;
  if (Probe *back = ctx.reference_of(read_back_of(op)))
    s.read_back = back->call(args_for(back->entry(), Plain{c.plain.channel, 0, 0}), &s.back);
  return s;
}

bool same_text(const Text &a, const Text &b) { return a.kind == b.kind && (a.kind != Text::Kind::Ok || a.bytes == b.bytes); }

bool same_result(Type type, const Result &a, const Result &b) {
  switch (type) {
    case Type::Int32: return a.value.integer == b.value.integer;
    case Type::Double: return same_double(a.value.real, b.value.real);
    default: return same_text(a.text, b.text);
  }
}

// Whether a text result is the expected text, whole or cut to its buffer.
bool text_is(const Text &got, const std::string &want, unsigned capacity) {
  if (got.kind != Text::Kind::Ok) return false;
  if (got.bytes == want) return true;
  return capacity > 0 && want.size() > capacity - 1 && got.bytes == want.substr(0, capacity - 1);
}

// How the export's result stands for the plain result: the same value, the
// same as a double, its text, or for a single-precision export its single.
bool result_agrees(const Entry &e, const Result &got, const Result &want) {
  const Type plain = plain_of(e.op).result;
  if (plain == Type::Text) return same_text(got.text, want.text);
  if (plain == Type::Int32) {
    if (e.result == Type::Int32) return got.value.integer == want.value.integer;
    if (e.result == Type::Double) return bits_of(got.value.real) == bits_of(static_cast<double>(want.value.integer));
    return text_is(got.text, int_text(want.value.integer), e.capacity);
  }
  if (e.result == Type::Text) return text_is(got.text, double_text(want.value.real), e.capacity);
  return same_double(got.value.real, want.value.real) ||
         (e.family == Family::Single && same_double(got.value.real, single(want.value.real)));
}

bool back_agrees(const Entry &e, const Seen &got, const Seen &want) {
  if (!got.read_back || !want.read_back) return true;
  const Type type = plain_of(read_back_of(e.op)).result;
  if (same_result(type, got.back, want.back)) return true;
  return e.family == Family::Single && same_double(got.back.value.real, single(want.back.value.real));
}

using Behaviour = std::map<Plain, Seen>;

struct Member {
  Probe *probe;
  std::vector<Case> cases;
  std::vector<Seen> seen;
};

// How many of the member's calls disagree with the behaviour; the first in *first.
size_t disagreements(const Member &m, const Behaviour &b, size_t *first) {
  size_t count = 0;
  for (size_t k = 0; k < m.cases.size(); ++k) {
    const auto it = b.find(m.cases[k].plain);
    if (it == b.end() || !it->second.ok) continue;
    const Entry &e = m.probe->entry();
    if (result_agrees(e, m.seen[k].result, it->second.result) && back_agrees(e, m.seen[k], it->second)) continue;
    if (count++ == 0) *first = k;
  }
  return count;
}

std::string disagreement(Context &ctx, const Member &m, size_t k, size_t count, const Probe &ref, const Seen &want) {
  const Entry &e = m.probe->entry();
  const Case &c = m.cases[k];
  const Seen &got = m.seen[k];
  const Type plain = plain_of(e.op).result;
  const std::string call = call_text(e, c.args);
  const std::string ref_call = call_text(ref.entry(), args_for(ref.entry(), c.plain));
  std::string s;
  if (!result_agrees(e, got.result, want.result)) {
    s = call + " gave " + result_text(e.result, got.result) + " where " + ref_call + " gives " +
        result_text(plain, want.result);
    if (e.result == Type::Text && plain == Type::Int32) s += ", written " + quoted(int_text(want.result.value.integer));
    if (e.result == Type::Text && plain == Type::Double) s += ", written " + quoted(double_text(want.result.value.real));
  } else {
    const Probe *back = ctx.reference_of(read_back_of(e.op));
    const Entry &be = back ? back->entry() : plain_of(read_back_of(e.op));
    const Type type = be.result;
    s = "after " + call + ", " + call_text(be, args_for(be, Plain{c.plain.channel, 0, 0})) + " gave " +
        result_text(type, got.back) + " where after " + ref_call + " it gives " + result_text(type, want.back);
  }
  if (!c.note.empty()) s += " (" + c.note + ")";
  if (count > 1) s += "; " + std::to_string(count) + " of " + std::to_string(m.cases.size()) + " calls differ";
  return s;
}

// The invalid channels among those the name operation's exports were called
// with, and why each is.
std::map<int32_t, std::string> invalid_channels(Context &ctx, Op name, const std::vector<Member> &members) {
  std::map<int32_t, std::string> invalid;
  invalid[INT32_MAX] = "no device has channel " + number(INT32_MAX);
  invalid[INT32_MIN] = "no device has channel " + number(INT32_MIN);
  Op partner;
  if (!partner_of(name, &partner)) return invalid;
  std::map<int32_t, bool> asked;
  for (const Member &m : members) {
    for (const Case &c : m.cases) {
      if (invalid.count(c.plain.channel) || asked[c.plain.channel]) continue;
      asked[c.plain.channel] = true;
      Probe *r = ctx.reference_of(partner);
      if (!r) return invalid;
      if (is_read_back(partner)) prime(ctx, write_of(partner), c.plain.channel);
      Result result;
      const Args args = args_for(r->entry(), Plain{c.plain.channel, 0, 0});
      if (!r->call(args, &result)) continue;
      const bool error = r->entry().result == Type::Int32 ? result.value.integer == kInvalidChannel
                                                          : result.value.real == kInvalidChannel;
      if (error) invalid[c.plain.channel] = call_text(r->entry(), args) + " gives " + result_text(r->entry().result, result);
    }
  }
  return invalid;
}

void check_op(Context &ctx, Op op) {
  std::vector<Member> members;
  for (Probe &p : ctx.probes)
    if (p.entry().op == op && p.usable()) members.push_back(Member{&p, cases_of(p.entry()), {}});
  if (members.empty()) return;

  // Every plain call any member stands for, the common ones first; the
  // plain, std and c exports are called with all of them.
  std::vector<Plain> all;
  std::set<Plain> known;
  const auto add = [&](const Plain &p) {
    if (known.insert(p).second) all.push_back(p);
  };
  for (const Plain &p : common_plains(op)) add(p);
  for (const Member &m : members)
    for (const Case &c : m.cases) add(c.plain);
  for (Member &m : members)
    if (is_candidate(m.probe->entry())) {
      m.cases.clear();
      for (const Plain &p : all) m.cases.push_back(exact_case(m.probe->entry(), p));
    }

  for (Member &m : members)
    for (const Case &c : m.cases) {
      m.seen.push_back(observe(ctx, *m.probe, c));
      if (!m.seen.back().ok) break;
    }
  members.erase(std::remove_if(members.begin(), members.end(), [](const Member &m) { return !m.probe->usable(); }),
                members.end());

  // The behaviour most exports share is the operation's; on a tie, that of
  // the earliest of the plain, std and c exports in the table, the plain one
  // first.
  std::vector<const Member *> candidates;
  for (const Member &m : members)
    if (is_candidate(m.probe->entry())) candidates.push_back(&m);
  if (candidates.empty()) return;
  const Member *best = nullptr;
  Behaviour chosen;
  size_t best_support = 0;
  for (const Member *c : candidates) {
    Behaviour b;
    for (size_t k = 0; k < c->cases.size(); ++k) b[c->cases[k].plain] = c->seen[k];
    size_t support = 0, first = 0;
    for (const Member &m : members) support += disagreements(m, b, &first) == 0 ? 1u : 0u;
    if (!best || support > best_support) {
      best = c;
      best_support = support;
      chosen = std::move(b);
    }
  }
  const Probe &ref = *best->probe;
  ctx.reference[static_cast<size_t>(op)] = static_cast<int>(&ref - ctx.probes.data());

  for (const Member &m : members) {
    size_t first = 0;
    const size_t count = disagreements(m, chosen, &first);
    if (count > 0)
      m.probe->add_finding(Probe::Kind::Disagrees,
                           disagreement(ctx, m, first, count, ref, chosen.at(m.cases[first].plain)));
  }

  if (plain_of(op).result != Type::Text || !has_channel(op)) return;
  const std::map<int32_t, std::string> invalid = invalid_channels(ctx, op, members);
  for (const Member &m : members)
    for (size_t k = 0; k < m.cases.size(); ++k) {
      const auto it = invalid.find(m.cases[k].plain.channel);
      const Text &t = m.seen[k].result.text;
      if (it == invalid.end() || t.kind != Text::Kind::Ok || t.bytes.empty()) continue;
      m.probe->add_finding(Probe::Kind::InvalidName, call_text(m.probe->entry(), m.cases[k].args) + " gave " +
                                                         quoted(t.bytes) + " for a channel the device lacks (" +
                                                         it->second + "): its name is the empty text");
    }
}

// The interface name that a decorated one stands for: _name, @name,
// name@bytes, _name@bytes.
std::string undecorated(const std::string &name) {
  std::string s = name;
  if (!s.empty() && (s[0] == '_' || s[0] == '@')) s.erase(0, 1);
  const size_t at = s.rfind('@');
  if (at != std::string::npos && at + 1 < s.size() &&
      s.find_first_not_of("0123456789", at + 1) == std::string::npos)
    s.erase(at);
  return s;
}

void check_decorations(Context &ctx, const std::string &path) {
  const exporttable::Table table = exporttable::read(path);
  if (!table.error.empty() || table.format != exporttable::Format::kPe) return;
  std::map<size_t, std::string> decorated;
  for (const exporttable::Export &x : table.exports) {
    const std::string base = undecorated(x.name);
    const size_t i = iface::index_of(base.c_str());
    if (base == x.name || i == iface::kEntryCount) continue;
    std::string &names = decorated[i];
    names += (names.empty() ? "" : ", ") + x.name;
  }
  for (const auto &d : decorated) {
    Probe &p = ctx.probes[d.first];
    const std::string name = p.entry().name;
    p.add_finding(Probe::Kind::Decoration,
                  p.present() ? "also exported as " + d.second + ": export names carry no decoration"
                              : "exported only as " + d.second + ", decorated: a host that looks up " + name +
                                    " finds nothing");
  }
}

struct Lookup {
  platform::Library library;
  const char *name;
  platform::Proc proc;
};

void look_up(void *data) {
  Lookup &l = *static_cast<Lookup *>(data);
  l.proc = platform::resolve(l.library, l.name);
}

}  // namespace

bool Report::conforms() const {
  for (const ExportReport &e : exports)
    if (!e.findings.empty()) return false;
  return true;
}

Report check_library(platform::Library library, const std::string &path, const Options &options) {
  Context ctx;
  ctx.probes.reserve(iface::kEntryCount);
  for (const Entry &e : iface::kEntries) {
    Lookup l{library, e.name, nullptr};
    platform::Fault fault;
    if (platform::run_guarded(look_up, &l, options.limit_ms, &fault) != platform::Ending::Returned) l.proc = nullptr;
    ctx.probes.emplace_back(e, l.proc, options.limit_ms);
  }
  // The file the system loaded, wherever it found it: the path as given may
  // name no file (a bare name found on the search path) or another one.
  check_decorations(ctx, platform::library_file(library));
  for (const Op op : kOrder) check_op(ctx, op);

  Report report;
  report.library = path;
  for (const Probe &p : ctx.probes)
    report.exports.push_back(ExportReport{p.entry().name, p.present(), p.present() ? p.convention() : "-", p.findings()});
  return report;
}

}  // namespace check
