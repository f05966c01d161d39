// The tracer's core: finding and loading the real library, forwarding each call, and writing the records in call order.
#include "core.h"

#include <atomic>
#include <cfenv>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "format.h"
#include "measuredcall.h"
#include "platform.h"
#include "settings.h"
#include "trace.h"

namespace tracer {
namespace {

namespace sys = platform::trace;

// Written out past this much when the trace is buffered.
constexpr size_t kChunk = 1 << 20;

const uint64_t loaded_at = sys::monotonic_ns();
// Read-only data, which lies in the library's file as mapped (unlike zeroed data).
const char kInFile[] = "fictrace";

// A place in the host that calls an export, on one thread: the stack pointer
// at the last entry, and how many calls in a row moved it by the argument bytes.
struct Site {
  uintptr_t return_address = 0;
  uint64_t tid = 0;
  uintptr_t last_entry = 0;
  unsigned drifts = 0;
  bool reported = false;
};
constexpr size_t kSitesPerExport = 8;
// Calls in a row whose stack pointer moves by the argument bytes before a host
// is reported: a loop's, not a stack that happens to differ by as much.
constexpr unsigned kDrifts = 3;

struct Tracer {
  iface::Export exports[iface::kEntryCount] = {};
  bool traced[iface::kEntryCount] = {};
  Format format = Format::Text;
  bool line = false;
  uint64_t pid = 0;

  std::mutex lock;  // over what follows; never held while the real library runs
  sys::Output out = sys::kNoOutput;
  Buffer buffer;
  uint64_t seq = 0;
  bool finished = false;
  int64_t summary_at = -1;  // where the summary begins in a file output
  Stat stats[iface::kEntryCount];
  // The convention checks, where the stack tells a convention.
  bool library_reported[iface::kEntryCount] = {};
  Site sites[iface::kEntryCount][kSitesPerExport];
  unsigned next_site[iface::kEntryCount] = {};
  std::vector<Finding> findings;
};

std::atomic<Tracer *> current{nullptr};
std::mutex starting;

// The one place that calls the real library.
iface::Value call_real(size_t index, iface::Export fn, const iface::Arg *args) {
  return iface::kCallers[index](fn, args);
}

const char *convention_name(const iface::Entry &e) {
  return e.convention == iface::Convention::Stdcall ? "stdcall" : "cdecl";
}

// What the real library's export did against its convention, worded; empty
// when nothing.
std::string library_fault(const iface::Entry &e, const platform::Measurement &m) {
  const bool stdcall = e.convention == iface::Convention::Stdcall;
  const int32_t expected = stdcall ? static_cast<int32_t>(m.stack_pushed) : 0;
  const int depth = e.result == iface::Type::Double ? 1 : 0;
  if (m.stack_removed == expected && m.registers_changed == 0 && m.x87_depth == depth) return std::string();
  const std::string name = std::string("`") + e.name + "`";
  std::string why;
  char b[200];
  if (m.stack_removed != expected) {
    if (stdcall && m.stack_removed == 0) {
      std::snprintf(b, sizeof b, "leaves its %u bytes of arguments on the stack, as a cdecl function does: "
                    "build %s as stdcall", static_cast<unsigned>(m.stack_pushed), name.c_str());
    } else if (!stdcall && m.stack_removed == static_cast<int32_t>(m.stack_pushed)) {
      std::snprintf(b, sizeof b, "removes its %u bytes of arguments from the stack, as a stdcall function does: "
                    "build %s as cdecl", static_cast<unsigned>(m.stack_pushed), name.c_str());
    } else {
      std::snprintf(b, sizeof b, "removes %d bytes from the stack, where a %s export of %u bytes of arguments "
                    "removes %d: its return is faulty", static_cast<int>(m.stack_removed), convention_name(e),
                    static_cast<unsigned>(m.stack_pushed), static_cast<int>(expected));
    }
    why += b;
  }
  if (m.registers_changed != 0) {
    std::string regs;
    for (unsigned i = 0; platform::saved_register_name(i); ++i)
      if (m.registers_changed & (1u << i)) regs += std::string(regs.empty() ? "" : ", ") + platform::saved_register_name(i);
    why += std::string(why.empty() ? "" : "; ") + "changes " + regs + ", which a function must keep for its caller";
  }
  if (m.x87_depth != depth) {
    std::snprintf(b, sizeof b, "leaves %d values on the x87 stack, not %d", m.x87_depth, depth);
    why += std::string(why.empty() ? "" : "; ") + b;
  }
  return "the real library's " + std::string(convention_name(e)) + " export " + name + " " + why +
         "; fictrace returned to the host as the convention requires";
}

// What the host's call from site shows, worded; empty while it shows nothing.
// Each site is reported once.
std::string host_fault(Tracer &t, size_t index, const platform::trace::CallSite &site, uint64_t tid) {
  const iface::Entry &e = iface::kEntries[index];
  const int32_t n = static_cast<int32_t>(platform::argument_bytes(e));
  if (n == 0) return std::string();  // no arguments: the conventions agree
  Site *s = nullptr;
  for (Site &k : t.sites[index])
    if (k.return_address == site.return_address && k.tid == tid) s = &k;
  const bool stdcall = e.convention == iface::Convention::Stdcall;
  int32_t cleanup = 0;
  if (!s) {
    s = &t.sites[index][t.next_site[index]++ % kSitesPerExport];
    *s = Site{site.return_address, tid, 0, 0, false};
    cleanup = platform::trace::stack_cleanup_at(site.return_address);
  }
  if (s->reported) return std::string();
  const int32_t moved = static_cast<int32_t>(site.entry_stack - s->last_entry);
  s->drifts = s->last_entry != 0 && moved == (stdcall ? n : -n) ? s->drifts + 1 : 0;
  s->last_entry = site.entry_stack;

  const char *seen = nullptr;
  char b[160];
  if (stdcall && cleanup == n) {
    std::snprintf(b, sizeof b, "after the call its code removes the %d bytes of arguments, which the export "
                  "has removed already", static_cast<int>(n));
    seen = b;
  } else if (!stdcall && cleanup == -n) {
    std::snprintf(b, sizeof b, "after the call its code moves the stack pointer back down by %d bytes, for an "
                  "export that removes its arguments, which a cdecl export leaves", static_cast<int>(n));
    seen = b;
  } else if (s->drifts >= kDrifts) {
    std::snprintf(b, sizeof b, "its stack pointer moves %s by %d bytes, the arguments' size, at each call",
                  stdcall ? "up" : "down", static_cast<int>(n));
    seen = b;
  }
  if (!seen) return std::string();
  s->reported = true;
  char where[24];
  std::snprintf(where, sizeof where, "0x%08lx", static_cast<unsigned long>(site.return_address));
  const char *declared = stdcall ? "stdcall" : "cdecl";
  const char *as = stdcall ? "cdecl" : "stdcall";
  return std::string("the host calls ") + declared + " export `" + e.name + "` as " + as + " from " + where +
         ": " + seen + "; declare `" + e.name + "` as " + declared + " in the host";
}

void add_finding(Tracer &t, size_t index, bool host, std::string text, uint64_t start_ns, uint64_t tid) {
  t.findings.push_back(Finding{t.seq, start_ns, tid, index, host, std::move(text)});
  finding(t.format, t.findings.back(), t.pid, &t.buffer);
}

iface::Value error_value(size_t index) {
  iface::Value v;
  switch (iface::kEntries[index].result) {
    case iface::Type::Int32: v.integer = -777; break;
    case iface::Type::Double: v.real = -777.0; break;
    default: v.text = ""; break;
  }
  return v;
}

void write_out(Tracer &t) {
  if (t.out != sys::kNoOutput && !t.buffer.empty()) sys::write_all(t.out, t.buffer.data(), t.buffer.size());
  t.buffer.clear();
}

void write_summary(Tracer &t) {
  write_out(t);
  t.summary_at = sys::position(t.out);
  summary(t.format, t.stats, t.pid, &t.buffer, t.findings);
  write_out(t);
}

// A call after the summary (from a host's exit handler, say) goes before
// it, and the summary is written again, so that it stays last and counts
// every call; on standard error the record can only follow it.
__attribute__((noinline)) void write_after_summary(Tracer &t) {
  if (t.summary_at < 0 || !sys::cut_at(t.out, t.summary_at)) write_out(t);
  else write_summary(t);
  t.buffer.release();
}

// After a call's records: written out when due.
void settle(Tracer &t) {
  if (t.finished) write_after_summary(t);
  else if (t.line || t.buffer.size() > kChunk) write_out(t);
}

const char *extension(Format f) { return f == Format::Json ? ".jsonl" : f == Format::Chrome ? ".json" : ".log"; }

// The real library, loaded, or null with *error saying why there is none.
platform::Library load(const Settings &s, const std::string &self, std::string *error) {
  if (s.library.empty()) {
    *error = "no real library: set FICTRACE_LIBRARY or library in fictrace.conf beside the proxy";
    return nullptr;
  }
  const char *itself = "the real library is fictrace itself";
  if (sys::readable(s.library) && sys::same_file(s.library, self)) {
    *error = itself;
    return nullptr;
  }
  platform::Library library = sys::load_real(s.library);
  if (!library) {
    *error = platform::load_error();
    if (error->empty()) *error = "cannot be loaded";
    return nullptr;
  }
  // A bare name may have found the proxy itself on the system's search path.
  if (sys::same_file(platform::library_file(library), self)) {
    platform::unload_library(library);
    *error = itself;
    return nullptr;
  }
  return library;
}

// The tracer lives in the library's own storage and is never destroyed: a
// thread may still call while the process ends.
alignas(Tracer) unsigned char storage[sizeof(Tracer)];

Tracer *start() {
  Tracer *t = new (storage) Tracer;
  t->pid = sys::process_id();
  const std::string self = sys::module_file(kInFile);
  Settings s;
  std::string conf;
  if (sys::read_file(sys::folder_of(self) + "fictrace.conf", &conf)) read_conf(conf, &s);
  read_variables(&s);
  t->format = s.format == "json" ? Format::Json : s.format == "chrome" ? Format::Chrome : Format::Text;
  t->line = s.flush == "line";

  Header h{s.library, t->pid, sys::utc_now(), {}, {}};
  const platform::Library library = load(s, self, &h.error);
  for (size_t i = 0; i < iface::kEntryCount; ++i) {
    t->traced[i] = traced(s.filter, iface::kEntries[i].name);
    if (!library) continue;
    t->exports[i] = platform::resolve(library, iface::kEntries[i].name);
    if (!t->exports[i]) h.absent.push_back(iface::kEntries[i].name);
  }

  const std::string output =
      s.output.empty() ? "fictrace-" + std::to_string(t->pid) + extension(t->format) : s.output;
  t->out = sys::open_output(output);
  if (t->out == sys::kNoOutput) {
    const std::string why = "fictrace: cannot write the trace to " + output + "\n";
    sys::write_all(sys::open_output("-"), why.data(), why.size());
  }
  header(t->format, h, &t->buffer);
  if (t->line) write_out(*t);
  return t;
}

Tracer &tracer() {
  Tracer *t = current.load(std::memory_order_acquire);
  if (t) return *t;
  // The host's errno is not the start-up's to change.
  const sys::ErrorState errors = sys::save_errors();
  {
    std::lock_guard<std::mutex> hold(starting);
    t = current.load(std::memory_order_relaxed);
    if (!t) current.store(t = start(), std::memory_order_release);
  }
  sys::restore_errors(errors);
  return *t;
}

// Loaded with the proxy, as the real library would have been: what its own
// start-up changes (the x87 mode) it changes when the host loads the proxy.
const bool started_at_load = (tracer(), true);

thread_local uint64_t own_tid = 0;

// The host's errno and floating-point state as the real library left them,
// put back once the tracer's own work after the call is done.
struct HostState {
  const sys::ErrorState errors = sys::save_errors();
  std::fenv_t fp;
  HostState() { std::fegetenv(&fp); }
  ~HostState() {
    std::fesetenv(&fp);
    sys::restore_errors(errors);
  }
};

Call call_of(size_t index, const iface::Arg *args, const iface::Value &v, uint64_t begin, uint64_t end, bool absent) {
  if (own_tid == 0) own_tid = sys::thread_id();
  return Call{0, begin - loaded_at, end - begin, own_tid, index, args, v, absent};
}

// The call's record and its count in the summary; under the lock.
void count(Tracer &t, Call &c) {
  c.seq = ++t.seq;
  record(t.format, c, t.pid, &t.buffer);
  add(&t.stats[c.index], c.dur_ns, is_error(c.index, c.ret, c.absent));
}

}  // namespace

iface::Value forward(size_t index, const iface::Arg *args) {
  Tracer &t = tracer();
  const iface::Export fn = t.exports[index];
  if (!t.traced[index]) return fn ? call_real(index, fn, args) : error_value(index);

  const uint64_t begin = sys::monotonic_ns();
  const iface::Value v = fn ? call_real(index, fn, args) : error_value(index);
  const uint64_t end = sys::monotonic_ns();
  const HostState kept;
  Call c = call_of(index, args, v, begin, end, fn == nullptr);
  std::lock_guard<std::mutex> hold(t.lock);
  count(t, c);
  settle(t);
  return v;
}

// Every call measured and checked, traced or not: a finding is written
// whatever the filter says.
iface::Value forward(size_t index, const iface::Arg *args, const platform::trace::CallSite &site) {
  Tracer &t = tracer();
  const iface::Entry &e = iface::kEntries[index];
  const iface::Export fn = t.exports[index];

  const uint64_t begin = sys::monotonic_ns();
  iface::Value v = error_value(index);
  platform::Measurement m{};
  if (fn) {
    m = platform::measured_call(fn, e, args, 0);
    platform::keep_callee_fp(m);
    v = m.result;
  }
  const uint64_t end = sys::monotonic_ns();
  const HostState kept;
  Call c = call_of(index, args, v, begin, end, fn == nullptr);
  std::lock_guard<std::mutex> hold(t.lock);
  if (t.traced[index]) count(t, c);
  if (fn && !t.library_reported[index]) {
    std::string why = library_fault(e, m);
    if (!why.empty()) {
      t.library_reported[index] = true;
      add_finding(t, index, false, std::move(why), c.start_ns, own_tid);
    }
  }
  std::string why = host_fault(t, index, site, own_tid);
  if (!why.empty()) add_finding(t, index, true, std::move(why), c.start_ns, own_tid);
  settle(t);
  return v;
}

void finish() {
  Tracer *t = current.load(std::memory_order_acquire);
  if (!t) return;
  std::lock_guard<std::mutex> hold(t->lock);
  if (t->finished) return;
  t->finished = true;
  write_summary(*t);
  t->buffer.release();  // the library may be unloaded next
}

}  // namespace tracer
