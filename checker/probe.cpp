// One export called guarded and measured, and the wording of what each call showed.
#include "probe.h"

#include <cstring>

#include "fault.h"
#include "platform.h"
#include "text.h"

namespace check {

// Makes guarded calls of one export and turns what they show into findings. Probe::call copies and
// binds the arguments, raw makes the call through platform::run_guarded and hands the measurement
// to measure, then call compares the argument texts and reads a text result. A fault or a call
// that does not return marks the probe dead, and later calls give false at once. Findings go
// through add_finding, which keeps the first of each kind and tells the observer. The free
// functions word faults, calls and results for those findings.
std::string fault_text(const platform::Fault &fault, iface::Export fn, const char *name) {
  std::string what;
  switch (fault.kind) {
    case platform::FaultKind::AccessViolation: {
      what = "an access violation";
      // An address of all one bits stands for an unknown one, and the text then names the
      // violation alone.
      if (fault.address != ~uintptr_t{0}) {
        char at[40];
        std::snprintf(at, sizeof at, " %s address 0x%llx", fault.write ? "writing" : "reading",
                      static_cast<unsigned long long>(fault.address));
        what += at;
      }
      break;
    }
    case platform::FaultKind::DivByZero: what = "an integer division by zero"; break;
    case platform::FaultKind::IntOverflow: what = "an integer overflow"; break;
    case platform::FaultKind::Privilege: what = "a privileged instruction"; break;
    case platform::FaultKind::IllegalInstruction: what = "an illegal instruction"; break;
    case platform::FaultKind::ZeroDivide: what = "a floating-point division by zero"; break;
    case platform::FaultKind::Overflow: what = "a floating-point overflow"; break;
    case platform::FaultKind::Underflow: what = "a floating-point underflow"; break;
    case platform::FaultKind::InvalidOp: what = "an invalid floating-point operation"; break;
  }
  char at[64];
  // An instruction outside every module, as after a jump through a bad pointer, has no module name
  // or offset to show, so the raw address is given.
  if (!platform::in_module(fault.instruction)) {
    std::snprintf(at, sizeof at, " at 0x%llx, in no module", static_cast<unsigned long long>(fault.instruction));
    return what + at;
  }
  const platform::CodePlace place = platform::describe(fault.instruction);
  std::snprintf(at, sizeof at, "+0x%x", static_cast<unsigned>(place.offset));
  what += " at " + std::string(place.module) + at;
  // Within the export's first bytes: where in it, too.
  const uintptr_t start = reinterpret_cast<uintptr_t>(fn);
  // start is compared first so that the unsigned subtraction cannot wrap. With start 0x1000, a
  // fault at 0x1010 adds the name and +0x10. Only the start is known, so code of a neighbouring
  // function within the 4096 bytes is shown relative to this export too. The supervisor's
  // fault_outside passes null for fn and name, which leaves this part out.
  if (fn && name && fault.instruction >= start && fault.instruction - start < kNearExport) {
    std::snprintf(at, sizeof at, " (%s+0x%x)", name, static_cast<unsigned>(fault.instruction - start));
    what += at;
  }
  return what;
}

namespace {

std::string argument_text(iface::Type type, const Args &args, size_t i) {
  switch (type) {
    case iface::Type::Int32: return number(args.arg[i].integer);
    case iface::Type::Double: return number(args.arg[i].real);
    case iface::Type::Float: return number(args.arg[i].single);
    case iface::Type::Text: return args.null_text[i] ? "NULL" : quoted(args.text[i]);
    case iface::Type::None: break;
  }
  return "";
}

// Reads a text result up to its NUL or the limit; a fault while reading
// ends it.
struct TextRead {
  const char *text;
  size_t length;
  bool terminated;
};

// Runs under run_guarded and allocates nothing, so a fault can abandon it midway without a leak.
// AddressSanitizer is kept off because the pointer comes from the library and the read may pass
// the end of its object. A NUL at index 4095 still counts as found; after 4096 bytes without one,
// terminated stays false.
[[gnu::no_sanitize_address]] void read_bytes(void *data) {
  TextRead &r = *static_cast<TextRead *>(data);
  const volatile char *p = r.text;
  for (r.length = 0; r.length < kTextLimit; ++r.length) {
    if (p[r.length] == '\0') {
      r.terminated = true;
      return;
    }
  }
}

// Carries a call's inputs and its measurement through the single void pointer that run_guarded
// passes on. The measurement is filled only when the call returns, so raw reads it only after
// Ending::Returned.
struct Measuring {
  iface::Export fn;
  const iface::Entry *entry;
  const iface::Arg *args;
  unsigned call_index;
  platform::Measurement measurement;
};

void measured_call(void *data) {
  Measuring &m = *static_cast<Measuring *>(data);
  m.measurement = platform::measured_call(m.fn, *m.entry, m.args, m.call_index);
}

}  // namespace

std::string seconds(unsigned ms) {
  std::string s = std::to_string(ms / 1000);
  // 1500 gives ".500", cut to ".5", hence "1.5 s"; 1050 gives "1.05 s". The trimming stops because
  // a remainder other than zero has a digit other than zero.
  if (ms % 1000) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03u", ms % 1000);
    std::string f = fraction;
    while (f.back() == '0') f.pop_back();
    s += f;
  }
  return s + " s";
}

// The pointers lead into this object's own strings. Copying an Args after bind, or changing its
// texts, leaves them pointing at the old strings, so bind comes last before the call.
void Args::bind(const iface::Entry &entry) {
  for (size_t i = 0; i < iface::kMaxParams; ++i)
    if (entry.params[i].type == iface::Type::Text) arg[i].text = null_text[i] ? nullptr : text[i].c_str();
}

std::string call_text(const iface::Entry &entry, const Args &args) {
  std::string s = std::string(entry.name) + "(";
  for (size_t i = 0; i < iface::param_count(entry); ++i) {
    if (i > 0) s += ", ";
    s += argument_text(entry.params[i].type, args, i);
  }
  return s + ")";
}

// For a text result this relies on result.text, which read_result_text fills; value.text alone is
// not looked at.
std::string result_text(iface::Type type, const Result &result) {
  switch (type) {
    case iface::Type::Int32: return number(result.value.integer);
    case iface::Type::Double: return number(result.value.real);
    default: break;
  }
  switch (result.text.kind) {
    case Text::Kind::Ok: return quoted(result.text.bytes);
    case Text::Kind::Null: return "a null pointer";
    case Text::Kind::Unterminated: return "a text without a NUL";
    case Text::Kind::Unreadable: return "an unreadable text";
  }
  return "";
}

// A later finding of the same kind is dropped before the observer hears of it, so the wording of
// the first one stands.
void Probe::add_finding(Kind kind, const std::string &text, const Shown *shown) {
  bool &reported = reported_[static_cast<size_t>(kind)];
  if (reported) return;
  reported = true;
  findings_.push_back(text);
  if (observer_) observer_->found(*this, static_cast<uint8_t>(kind), text, shown);
}

// False without a finding when the export is absent or already dead, and *result is then
// untouched. Once the call is tried, *result is reset first.
bool Probe::call(const Args &given, Result *result) {
  if (!usable()) return false;
  // The export gets pointers into this copy, so given keeps the original texts to compare with
  // afterwards.
  Args args = given;
  args.bind(*entry_);
  *result = Result{};
  if (!raw(args, result)) return false;
  for (size_t i = 0; i < iface::param_count(*entry_); ++i) {
    if (entry_->params[i].type != iface::Type::Text || args.null_text[i]) continue;
    const std::string &was = given.text[i];
    // The size plus one takes in the NUL: for "12" three bytes are compared, so an overwritten
    // terminator shows as well.
    if (std::memcmp(args.text[i].data(), was.data(), was.size() + 1) != 0)
      add_finding(Kind::ArgumentText, call_text(*entry_, given) + " changed its argument text " + quoted(was) + " to " +
                                          quoted(args.text[i].c_str()) + ": an export only reads the texts it is given");
  }
  // Read while args still exists, since the export may return a pointer into one of the texts it
  // was given. It also precedes gave, whose observer words the result from the text read.
  if (entry_->result == iface::Type::Text) read_result_text(call_text(*entry_, args), result);
  if (observer_) observer_->gave(*this, *result);
  return true;
}

Text read_text(const char *p) {
  Text t;
  // Tested before the read, so that a null pointer is told apart from an address that faults.
  if (!p) {
    t.kind = Text::Kind::Null;
    return t;
  }
  TextRead read{p, 0, false};
  platform::Fault fault;
  if (platform::run_guarded(read_bytes, &read, 0, &fault) != platform::Ending::Returned) {
    t.kind = Text::Kind::Unreadable;
  } else if (!read.terminated) {
    t.kind = Text::Kind::Unterminated;
  } else {
    // The string is filled here rather than in read_bytes, because an allocation inside the
    // guarded function could be abandoned by a fault.
    t.bytes.assign(p, read.length);
  }
  return t;
}

void Probe::read_result_text(const std::string &call, Result *result) {
  result->text = read_text(result->value.text);
  switch (result->text.kind) {
    case Text::Kind::Ok: break;
    case Text::Kind::Null: add_finding(Kind::Text, call + " gave a null pointer, not a text"); break;
    case Text::Kind::Unreadable:
      add_finding(Kind::Text, call + " gave a text that runs into unreadable memory before its NUL");
      break;
    case Text::Kind::Unterminated:
      add_finding(Kind::Text, call + " gave a text without a NUL in its first " + std::to_string(kTextLimit) + " bytes");
      break;
  }
}

bool Probe::raw(const Args &args, Result *result) {
  platform::Fault fault{};
  // The number is taken even when perform then declines the call. The supervisor uses it as an
  // index into the calls it was told of through calling, so the two must advance together.
  if (sequence_) result->call = (*sequence_)++;
  if (observer_) {
    // Told before the call is made: if the export ends the process, the supervisor already knows
    // which call to blame.
    observer_->calling(*this, call_text(*entry_, args));
    // A declined call counts as returned, with the zeros that call put in *result, and nothing is
    // measured.
    if (!observer_->perform(*this)) return true;
  }
  Measuring m{fn_, entry_, args.arg, calls_++, {}};
  const platform::Ending ending = platform::run_guarded(measured_call, &m, limit_ms_, &fault);
  // Comes before any finding is made, because the worker's observers end a forked copy of the
  // process here, before it can report as if it were the worker.
  if (observer_) observer_->returned(*this, ending == platform::Ending::Returned);
  if (ending == platform::Ending::Returned) {
    result->value = m.measurement.result;
    // Kept to tell the observer only when measure settles the convention, not after every call.
    const std::string convention = convention_;
    measure(m.measurement);
    if (observer_ && convention != convention_) observer_->measured(*this);
    const platform::FpControl &before = m.measurement.fp_before, &after = m.measurement.fp_after;
    if (after != before) {
      std::string changed;
      // Adds only the registers that differ. The longest text, for the x87 control word with two
      // 16-digit values, takes 67 bytes with its NUL.
      const auto field = [&](const char *name, uint64_t was, uint64_t is) {
        if (was == is) return;
        char text[80];
        std::snprintf(text, sizeof text, "%s from 0x%llx to 0x%llx", name, static_cast<unsigned long long>(was),
                      static_cast<unsigned long long>(is));
        changed += std::string(changed.empty() ? "" : ", ") + text;
      };
      field("the x87 control word", before.x87, after.x87);
      field("MXCSR", before.mxcsr, after.mxcsr);
      field("FPCR", before.fpcr, after.fpcr);
      add_finding(Kind::FpControl, call_text(*entry_, args) + " changed the floating-point control state (" + changed +
                                       ") and left it so: a call leaves it as it found it");
      // Put back, so that no later call runs in the modes it left.
      platform::set_fp_control(before);
    }
    return true;
  }
  // The abandoned call may have left the library's state half changed, so usable turns false for
  // good.
  dead_ = true;
  const std::string call = call_text(*entry_, args);
  if (ending == platform::Ending::Faulted) {
    add_finding(Kind::Ending, call + " faulted: " + fault_text(fault, fn_, entry_->name));
  } else {
    // The supervisor searches a failure for " did not return within " to tell a hang from a crash,
    // so rewording this changes its verdict there.
    add_finding(Kind::Ending, call + " did not return within " + seconds(limit_ms_));
  }
  return false;
}

void Probe::measure(const platform::Measurement &m) {
  if (platform::kStackTellsConvention) {
    const uint32_t pushed = m.stack_pushed;
    const uint32_t removed = static_cast<uint32_t>(m.stack_removed);
    const bool stdcall = entry_->convention == iface::Convention::Stdcall;
    // The first call that returns decides the convention, and later calls leave it alone. With 8
    // bytes pushed, 8 removed means stdcall, 0 means cdecl and 4 is shown as "removes 4".
    if (convention_ == "?") {
      // Without argument bytes both conventions remove nothing, so the declared one is taken.
      if (pushed == 0) {
        convention_ = stdcall ? "stdcall" : "cdecl";
      } else if (removed == pushed) {
        convention_ = "stdcall";
      } else if (removed == 0) {
        convention_ = "cdecl";
      } else {
        convention_ = "removes " + std::to_string(removed);
      }
    }
    // Checked on each call against the declared convention, not the measured one: a stdcall export
    // that removes 0 of 12 bytes is listed as cdecl and gets this finding.
    if (removed != (stdcall ? pushed : 0)) {
      add_finding(Kind::Stack,
                  "removes " + std::to_string(removed) + " of its " + std::to_string(pushed) +
                      " argument bytes from the stack: " +
                      (stdcall ? "a stdcall export removes them all" : "a cdecl export leaves them to the caller"));
    }
  } else if (m.stack_measured && m.stack_removed != 0) {
    add_finding(Kind::Stack, "moves the stack pointer by " + std::to_string(m.stack_removed) + " bytes");
  }
  if (m.registers_measured && m.registers_changed != 0) {
    std::string changed;
    // Bit i stands for the register that saved_register_name(i) names, and a null name ends the
    // list: 0x5 reports the names at 0 and 2.
    for (unsigned i = 0; const char *name = platform::saved_register_name(i); ++i)
      if (m.registers_changed & (1u << i)) changed += std::string(changed.empty() ? "" : ", ") + name;
    add_finding(Kind::Registers, "does not keep " + changed + ", which the caller relies on");
  }
  if (!m.x87_measured) return;
  const int depth = m.x87_depth;
  const std::string values = std::to_string(depth) + (depth == 1 ? " value" : " values");
  // A real result must leave exactly one value, any other result none. The x87 stack holds eight,
  // so values left behind would pile up until a later load overflows it.
  if (entry_->result == iface::Type::Double) {
    if (depth == 0) {
      add_finding(Kind::X87, "returns no value in ST(0), where a real result comes back");
    } else if (depth > 1) {
      add_finding(Kind::X87, "leaves " + values + " on the x87 stack, where a real result comes back in ST(0) alone");
    }
  } else if (depth > 0) {
    add_finding(Kind::X87, "leaves " + values + " on the x87 stack after a result that is not real");
  }
}

}  // namespace check
