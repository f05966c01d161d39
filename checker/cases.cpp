// The calls fictcheck makes of each export, built from the probe values.
#include "cases.h"

#include "numeric/numeric.h"
#include "text.h"
#include "textconv.h"

namespace check {
namespace {

using iface::Entry;
using iface::Family;
using iface::Op;
using iface::Role;
using iface::Type;

// Null is kept as a flag beside an empty string, because a std::string cannot be built from a null
// pointer.
void set_text(Args *args, size_t i, const char *text) {
  args->null_text[i] = text == nullptr;
  args->text[i] = text ? text : "";
}

// Stores in *n the integer that x stands for and returns the words that explain it. The note is
// empty when nothing was lost: 2.0 stored as 2 needs none. Where round_to_int32 refuses x, the
// plain value is INT32_MIN, and that is always noted.
std::string rounding_note(double x, int32_t *n) {
  if (numeric::round_to_int32(x, n)) return static_cast<double>(*n) == x ? "" : number(x) + " rounds to " + number(*n);
  *n = INT32_MIN;
  return number(x) + " becomes " + number(*n);
}

// The separator goes in only between two notes that both say something, so a case with nothing to
// explain keeps an empty note.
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
  // An entry without a value parameter skips this, and y is ignored.
  if (val < iface::kMaxParams) {
    c.args.arg[val].real = y;
    if (value_rounded) join(&c.note, rounding_note(y, &c.plain.ivalue));
    else c.plain.dvalue = y;
  }
  return c;
}

// A null pointer is shown without quotes, which tells it from a text that spells NULL.
std::string text_arg(const TextArg &t) { return t.text ? quoted(t.text) : "NULL"; }

// A text variant's channel and value texts.
Case parsed_case(const Entry &e, const TextArg &channel, const TextArg *value) {
  Case c;
  const size_t ch = iface::position(e, Role::Channel), val = iface::position(e, Role::Value);
  set_text(&c.args, ch, channel.text);
  c.plain.channel = textconv::text_to_int(channel.text);
  // Only a text that differs from the usual spelling of its number is noted: "1" read as 1 is not.
  // The null test comes first because a null pointer must not be compared with a std::string.
  if (!channel.text || channel.text != int_text(c.plain.channel))
    join(&c.note, text_arg(channel) + " reads as " + number(c.plain.channel));
  if (value && val < iface::kMaxParams) {
    set_text(&c.args, val, value->text);
    std::string read;
    if (iface::value_type(e.op) == Type::Int32) {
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

}  // namespace

Args args_for(const Entry &e, const Plain &p) {
  Args a;
  const Type vtype = iface::value_type(e.op);
  for (size_t i = 0; i < iface::param_count(e); ++i) {
    const bool channel = e.params[i].role == Role::Channel;
    switch (e.params[i].type) {
      case Type::Int32: a.arg[i].integer = channel ? p.channel : p.ivalue; break;
      case Type::Double:
        // Every int32 is exact as a double, so only the type changes here, not the number.
        a.arg[i].real = channel ? p.channel : vtype == Type::Int32 ? p.ivalue : p.dvalue;
        break;
      // The narrowing is exact for the single-precision writes, whose dvalue cases_of widened from
      // a float.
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
    // Each argument is read back from its text, so c.plain can differ from p: at 16 digits,
    // 0.30000000000000004 is written as 0.3. check_op matches calls by this plain value, so
    // keeping p would compare results of different inputs.
    for (size_t i = 0; i < iface::param_count(e); ++i) {
      const char *t = c.args.text[i].c_str();
      if (e.params[i].role == Role::Channel) c.plain.channel = textconv::text_to_int(t);
      else if (iface::value_type(e.op) == Type::Int32) c.plain.ivalue = textconv::text_to_int(t);
      else c.plain.dvalue = textconv::text_to_double(t);
    }
  }
  return c;
}

// Fields the operation does not use stay 0, so equal calls compare equal as Plain keys.
std::vector<Plain> common_plains(Op op) {
  std::vector<Plain> out;
  if (!iface::has_channel(op)) {
    out.push_back(Plain{});
  } else if (!iface::is_write(op)) {
    for (const int32_t c : kChannels) out.push_back(Plain{c, 0, 0});
  } else if (iface::value_type(op) == Type::Int32) {
    for (const int32_t v : kIntValues)
      for (const int32_t c : kWriteChannels) out.push_back(Plain{c, v, 0});
  } else {
    for (const double v : kRealValues)
      for (const int32_t c : kWriteChannels) out.push_back(Plain{c, 0, v});
  }
  return out;
}

// For the plain, std and c exports this list only adds to the operation's plain calls; check_op
// then replaces their cases with the full set.
std::vector<Case> cases_of(const Entry &e) {
  std::vector<Case> cases;
  const Op op = e.op;
  // Single-precision writes take their own values in place of the common ones, each exact as a
  // float.
  if (e.family == Family::Single && iface::is_write(op)) {
    for (const float v : kSingleValues)
      for (const int32_t c : kWriteChannels) cases.push_back(exact_case(e, Plain{c, 0, static_cast<double>(v)}));
    return cases;
  }
  for (const Plain &p : common_plains(op)) cases.push_back(exact_case(e, p));
  if (e.family == Family::StdReal || e.family == Family::CReal) {
    const bool int_value = iface::value_type(op) == Type::Int32;
    // The value stays put while the channel varies, so a disagreement points to how the channel
    // was rounded.
    const double fixed = int_value ? 6.0 : 3.0;
    for (const double x : kRoundedChannels) cases.push_back(rounded_case(e, x, fixed, int_value));
    // A real value is passed on unrounded, so only integer values need these cases, each on
    // channels 0 and 1.
    if (int_value)
      for (const double y : kRoundedValues)
        for (const double x : {0.0, 1.0}) cases.push_back(rounded_case(e, x, y, true));
  } else if (e.family == Family::StdText || e.family == Family::CText) {
    if (!iface::is_write(op)) {
      for (const TextArg &t : kChannelTexts) cases.push_back(parsed_case(e, t, nullptr));
    } else {
      const TextArg fixed = {iface::value_type(op) == Type::Int32 ? "6" : "3"};
      for (const TextArg &t : kWriteChannelTexts) cases.push_back(parsed_case(e, t, &fixed));
      const TextArg *values = iface::value_type(op) == Type::Int32 ? kIntValueTexts : kRealValueTexts;
      // The count comes from the arrays themselves, since values is only a pointer and has lost
      // their length.
      const size_t count = iface::value_type(op) == Type::Int32 ? sizeof kIntValueTexts / sizeof kIntValueTexts[0]
                                                          : sizeof kRealValueTexts / sizeof kRealValueTexts[0];
      for (size_t i = 0; i < count; ++i)
        for (const TextArg channel : {TextArg{"0"}, TextArg{"1"}}) cases.push_back(parsed_case(e, channel, &values[i]));
    }
  }
  return cases;
}

}  // namespace check
