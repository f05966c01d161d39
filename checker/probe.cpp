#include "probe.h"

#include <cstring>

#include "fault.h"
#include "platform.h"
#include "text.h"

namespace check {
namespace {

std::string fault_text(const platform::Fault &fault) {
  std::string what;
  switch (fault.kind) {
    case platform::FaultKind::AccessViolation: {
      what = "an access violation";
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
  const platform::CodePlace place = platform::describe(fault.instruction);
  char at[32];
  std::snprintf(at, sizeof at, "+0x%x", static_cast<unsigned>(place.offset));
  return what + " at " + place.module + at;
}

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

#if defined(FICTPLATFORM_RAW_CALL)
void raw_call(void *data) { platform::raw_call(static_cast<platform::RawCall *>(data)); }
#else
struct Typed {
  iface::Caller caller;
  iface::Export fn;
  const iface::Arg *args;
  iface::Value value;
};

void typed_call(void *data) {
  Typed &t = *static_cast<Typed *>(data);
  t.value = t.caller(t.fn, t.args);
}
#endif

// "5 s", "1.5 s"
std::string seconds(unsigned ms) {
  std::string s = std::to_string(ms / 1000);
  if (ms % 1000) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03u", ms % 1000);
    std::string f = fraction;
    while (f.back() == '0') f.pop_back();
    s += f;
  }
  return s + " s";
}

}  // namespace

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

void Probe::add_finding(Kind kind, const std::string &text) {
  bool &reported = reported_[static_cast<size_t>(kind)];
  if (reported) return;
  reported = true;
  findings_.push_back(text);
}

bool Probe::call(const Args &given, Result *result) {
  if (!usable()) return false;
  Args args = given;
  args.bind(*entry_);
  *result = Result{};
  if (!raw(args, result)) return false;
  if (entry_->result == iface::Type::Text) read_text(call_text(*entry_, args), result);
  return true;
}

void Probe::read_text(const std::string &call, Result *result) {
  const char *text = result->value.text;
  if (!text) {
    result->text.kind = Text::Kind::Null;
    add_finding(Kind::Text, call + " gave a null pointer, not a text");
    return;
  }
  TextRead read{text, 0, false};
  platform::Fault fault;
  if (platform::run_guarded(read_bytes, &read, 0, &fault) != platform::Ending::Returned) {
    result->text.kind = Text::Kind::Unreadable;
    add_finding(Kind::Text, call + " gave a text that runs into unreadable memory before its NUL");
  } else if (!read.terminated) {
    result->text.kind = Text::Kind::Unterminated;
    add_finding(Kind::Text, call + " gave a text without a NUL in its first " + std::to_string(kTextLimit) + " bytes");
  } else {
    result->text.bytes.assign(text, read.length);
  }
}

bool Probe::raw(const Args &args, Result *result) {
  platform::Fault fault{};
  platform::Ending ending;
#if defined(FICTPLATFORM_RAW_CALL) && defined(__i386__)
  uint32_t words[4];
  uint32_t count = 0;
  for (size_t i = 0; i < iface::param_count(*entry_); ++i) {
    const iface::Arg &a = args.arg[i];
    switch (entry_->params[i].type) {
      case iface::Type::Double: {
        uint32_t halves[2];
        std::memcpy(halves, &a.real, sizeof halves);
        words[count++] = halves[0];
        words[count++] = halves[1];
        break;
      }
      case iface::Type::Float: std::memcpy(&words[count++], &a.single, 4); break;
      case iface::Type::Text: words[count++] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.text)); break;
      default: words[count++] = static_cast<uint32_t>(a.integer); break;
    }
  }
  platform::RawCall record{};
  record.fn = reinterpret_cast<const void *>(fn_);
  record.args = words;
  record.word_count = count;
  // Windows promises a caller's stack 4-byte alignment only.
  record.misalign = (calls_++ % 4) * 4;
  record.pop_real = entry_->result == iface::Type::Double;
  ending = platform::run_guarded(raw_call, &record, limit_ms_, &fault);
  if (ending == platform::Ending::Returned) {
    measure(record);
    switch (entry_->result) {
      case iface::Type::Int32: result->value.integer = static_cast<int32_t>(record.eax); break;
      case iface::Type::Double: result->value.real = record.st0; break;
      default: result->value.text = reinterpret_cast<const char *>(static_cast<uintptr_t>(record.eax)); break;
    }
  }
#elif defined(FICTPLATFORM_RAW_CALL)
  platform::RawCall record{};
  record.fn = reinterpret_cast<const void *>(fn_);
  for (size_t i = 0; i < iface::param_count(*entry_); ++i) {
    const iface::Arg &a = args.arg[i];
    switch (entry_->params[i].type) {
      case iface::Type::Double: std::memcpy(&record.args[i], &a.real, 8); break;
      case iface::Type::Float: std::memcpy(&record.args[i], &a.single, 4); break;
      case iface::Type::Text: record.args[i] = reinterpret_cast<uintptr_t>(a.text); break;
      default: record.args[i] = static_cast<uint64_t>(static_cast<int64_t>(a.integer)); break;
    }
  }
  ending = platform::run_guarded(raw_call, &record, limit_ms_, &fault);
  if (ending == platform::Ending::Returned) {
    measure(record);
    switch (entry_->result) {
      case iface::Type::Int32: result->value.integer = static_cast<int32_t>(record.rax); break;
      case iface::Type::Double: std::memcpy(&result->value.real, &record.xmm0, 8); break;
      default: result->value.text = reinterpret_cast<const char *>(static_cast<uintptr_t>(record.rax)); break;
    }
  }
#else
  Typed typed{iface::kCallers[static_cast<size_t>(entry_ - iface::kEntries)], fn_, args.arg, {}};
  ending = platform::run_guarded(typed_call, &typed, limit_ms_, &fault);
  result->value = typed.value;
#endif
  if (ending == platform::Ending::Returned) return true;
  dead_ = true;
  const std::string call = call_text(*entry_, args);
  if (ending == platform::Ending::Faulted) {
    add_finding(Kind::Ending, call + " faulted: " + fault_text(fault));
  } else {
    add_finding(Kind::Ending, call + " did not return within " + seconds(limit_ms_));
  }
  return false;
}

#if defined(FICTPLATFORM_RAW_CALL) && defined(__i386__)

void Probe::measure(const platform::RawCall &r) {
  const uint32_t pushed = r.word_count * 4;
  const uint32_t removed = r.esp_after - r.esp_before;
  const bool stdcall = entry_->convention == iface::Convention::Stdcall;
  if (convention_ == "?") {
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
  if (removed != (stdcall ? pushed : 0)) {
    add_finding(Kind::Stack, "removes " + std::to_string(removed) + " of its " + std::to_string(pushed) +
                                 " argument bytes from the stack: " +
                                 (stdcall ? "a stdcall export removes them all" : "a cdecl export leaves them to the caller"));
  }
  std::string changed;
  const struct { uint32_t value, pattern; const char *name; } kept[] = {
      {r.ebx, platform::kRawEbx, "EBX"}, {r.esi, platform::kRawEsi, "ESI"}, {r.edi, platform::kRawEdi, "EDI"}};
  for (const auto &k : kept)
    if (k.value != k.pattern) changed += std::string(changed.empty() ? "" : ", ") + k.name;
  if (!changed.empty()) add_finding(Kind::Registers, "does not keep " + changed + ", which the caller relies on");
  const int depth = platform::x87_depth(r.env_after);
  const std::string values = std::to_string(depth) + (depth == 1 ? " value" : " values");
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

#elif defined(FICTPLATFORM_RAW_CALL)

void Probe::measure(const platform::RawCall &r) {
  if (r.rsp_after != r.rsp_before)
    add_finding(Kind::Stack, "moves the stack pointer by " + std::to_string(static_cast<int64_t>(r.rsp_after - r.rsp_before)) +
                                 " bytes");
  std::string changed;
  for (int i = 0; i < 8; ++i)
    if (r.gpr[i] != platform::kRawPatterns[i]) changed += std::string(changed.empty() ? "" : ", ") + platform::kRawGprNames[i];
  for (int i = 0; i < 10; ++i)
    if (r.xmm[i][0] != platform::kRawPatterns[8 + 2 * i] || r.xmm[i][1] != platform::kRawPatterns[9 + 2 * i])
      changed += std::string(changed.empty() ? "" : ", ") + "XMM" + std::to_string(6 + i);
  if (!changed.empty()) add_finding(Kind::Registers, "does not keep " + changed + ", which the caller relies on");
}

#endif

}  // namespace check
