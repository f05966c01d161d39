// Each operation checked: its exports observed, their consensus chosen, disagreements and wrong names found.
#include "consensus.h"

#include <map>
#include <set>

#include "text.h"
#include "values.h"

namespace check {
namespace {

using iface::Entry;
using iface::Family;
using iface::Op;
using iface::Type;

struct Seen {
  size_t first = 0;  // the first call made for it, the state set up
  bool ok = false;
  Result result;
  bool read_back = false;
  Result back;  // the read-back after a write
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

bool same_result(Type type, const Result &a, const Result &b);

// The read-backs of the registers a write must leave alone, on its channel.
struct Others {
  Probe *probe[iface::kOpCount];
  Result before[iface::kOpCount];
  size_t count = 0;
};

void read_others(Context &ctx, Op write, int32_t channel, Others *others) {
  others->count = 0;
  for (const iface::Operation &o : iface::kOperations) {
    if (o.kind != iface::Kind::ReadBack || o.pair == write) continue;
    Probe *back = ctx.reference_of(o.op);
    if (!back || !back->call(args_for(back->entry(), Plain{channel, 0, 0}), &others->before[others->count])) continue;
    others->probe[others->count++] = back;
  }
}

// A write changes its own register alone: what the other read-backs give is
// the same after it as before.
void check_others(Probe &probe, const Case &c, const Others &others) {
  for (size_t i = 0; i < others.count; ++i) {
    Probe &back = *others.probe[i];
    const Args args = args_for(back.entry(), Plain{c.plain.channel, 0, 0});
    Result after;
    if (!back.call(args, &after) || same_result(back.entry().result, after, others.before[i])) continue;
    probe.add_finding(Probe::Kind::OtherRegister,
                      "after " + call_text(probe.entry(), c.args) + ", " + call_text(back.entry(), args) + " gave " +
                          result_text(back.entry().result, after) + " where before it gave " +
                          result_text(back.entry().result, others.before[i]) +
                          ": a write changes its own register alone");
  }
}

Seen observe(Context &ctx, Probe &probe, const Case &c) {
  const Op op = probe.entry().op;
  Seen s;
  s.first = ctx.calls;
  Others others;
  if (iface::is_write(op)) {
    prime(ctx, op, c.plain.channel);
    read_others(ctx, op, c.plain.channel, &others);
  }
  if (iface::is_read_back(op)) prime(ctx, iface::operation(op).pair, c.plain.channel);
  s.ok = probe.call(c.args, &s.result);
  if (!s.ok || !iface::is_write(op)) return s;
  check_others(probe, c, others);
  if (Probe *back = ctx.reference_of(iface::operation(op).pair))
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
  const Type plain = iface::plain(e.op).result;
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
  const Type type = iface::plain(iface::operation(e.op).pair).result;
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

std::string disagreement(Context &ctx, const Member &m, size_t k, size_t count, const Probe &ref, const Seen &want,
                         Shown *shown) {
  const Entry &e = m.probe->entry();
  const Case &c = m.cases[k];
  const Seen &got = m.seen[k];
  const Type plain = iface::plain(e.op).result;
  const std::string call = call_text(e, c.args);
  const std::string ref_call = call_text(ref.entry(), args_for(ref.entry(), c.plain));
  std::string s;
  if (!result_agrees(e, got.result, want.result)) {
    s = call + " gave " + result_text(e.result, got.result) + " where " + ref_call + " gives " +
        result_text(plain, want.result);
    if (e.result == Type::Text && plain == Type::Int32) s += ", written " + quoted(int_text(want.result.value.integer));
    if (e.result == Type::Text && plain == Type::Double) s += ", written " + quoted(double_text(want.result.value.real));
    *shown = Shown{got.first, got.result.call, result_text(e.result, got.result)};
  } else {
    const Probe *back = ctx.reference_of(iface::operation(e.op).pair);
    const Entry &be = back ? back->entry() : iface::plain(iface::operation(e.op).pair);
    const Type type = be.result;
    s = "after " + call + ", " + call_text(be, args_for(be, Plain{c.plain.channel, 0, 0})) + " gave " +
        result_text(type, got.back) + " where after " + ref_call + " it gives " + result_text(type, want.back);
    *shown = Shown{got.first, got.back.call, result_text(type, got.back)};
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
  if (iface::operation(name).kind != iface::Kind::Name) return invalid;
  const Op partner = iface::operation(name).teller;
  std::map<int32_t, bool> asked;
  for (const Member &m : members) {
    for (const Case &c : m.cases) {
      if (invalid.count(c.plain.channel) || asked[c.plain.channel]) continue;
      asked[c.plain.channel] = true;
      Probe *r = ctx.reference_of(partner);
      if (!r) return invalid;
      if (iface::is_read_back(partner)) prime(ctx, iface::operation(partner).pair, c.plain.channel);
      Result result;
      const Args args = args_for(r->entry(), Plain{c.plain.channel, 0, 0});
      if (!r->call(args, &result)) continue;
      const bool error = r->entry().result == Type::Int32 ? result.value.integer == iface::kInvalidChannel
                                                          : result.value.real == iface::kInvalidChannel;
      if (error) invalid[c.plain.channel] = call_text(r->entry(), args) + " gives " + result_text(r->entry().result, result);
    }
  }
  return invalid;
}

}  // namespace

// A name stays where it was given, and what it reads is not changed by later
// calls: each text read again once every member has been called, and each
// call made again (whatever it gave, so that the calls made do not depend on
// the results).
void check_names(const std::vector<Member> &members) {
  for (const Member &m : members)
    for (size_t k = 0; k < m.cases.size(); ++k) {
      const Result &first = m.seen[k].result;
      if (first.text.kind != Text::Kind::Ok) continue;
      const Text now = read_text(first.value.text);
      if (!same_text(now, first.text))
        m.probe->add_finding(Probe::Kind::NameChanged,
                             call_text(m.probe->entry(), m.cases[k].args) + " gave " + quoted(first.text.bytes) +
                                 ", which later calls changed to " + result_text(Type::Text, Result{{}, now}) +
                                 ": a name's text is not changed by other calls");
    }
  for (const Member &m : members)
    for (size_t k = 0; k < m.cases.size(); ++k) {
      const Result &first = m.seen[k].result;
      Result again;
      if (!m.probe->call(m.cases[k].args, &again) || first.text.kind != Text::Kind::Ok) continue;
      if (again.value.text != first.value.text)
        m.probe->add_finding(Probe::Kind::NameMoved,
                             call_text(m.probe->entry(), m.cases[k].args) + " gave " + quoted(first.text.bytes) +
                                 " at another address when called again: a channel's name stays where it was given");
    }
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
    if (count == 0) continue;
    Shown shown{};
    const std::string text = disagreement(ctx, m, first, count, ref, chosen.at(m.cases[first].plain), &shown);
    m.probe->add_finding(Probe::Kind::Disagrees, text, &shown);
  }

  if (iface::operation(op).kind != iface::Kind::Name) return;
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
  check_names(members);
}

}  // namespace check
