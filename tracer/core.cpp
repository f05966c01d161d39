// The tracer's core: finding and loading the real library, forwarding each call, and writing the records in call order.
#include "core.h"

#include <atomic>
#include <cfenv>
#include <mutex>
#include <new>
#include <string>

#include "format.h"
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
  Stat stats[iface::kEntryCount];
};

std::atomic<Tracer *> current{nullptr};
std::mutex starting;

// The one place that calls the real library: a measured call can take its place.
iface::Value call_real(size_t index, iface::Export fn, const iface::Arg *args) {
  return iface::kCallers[index](fn, args);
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

}  // namespace

iface::Value forward(size_t index, const iface::Arg *args) {
  Tracer &t = tracer();
  const iface::Export fn = t.exports[index];
  if (!t.traced[index]) return fn ? call_real(index, fn, args) : error_value(index);

  const uint64_t begin = sys::monotonic_ns();
  const iface::Value v = fn ? call_real(index, fn, args) : error_value(index);
  const uint64_t end = sys::monotonic_ns();
  const sys::ErrorState errors = sys::save_errors();
  std::fenv_t fp;
  std::fegetenv(&fp);

  if (own_tid == 0) own_tid = sys::thread_id();
  Call c{0, begin - loaded_at, end - begin, own_tid, index, args, v, fn == nullptr};
  {
    std::lock_guard<std::mutex> hold(t.lock);
    c.seq = ++t.seq;
    record(t.format, c, t.pid, &t.buffer);
    add(&t.stats[index], c.dur_ns, is_error(index, v, c.absent));
    if (t.line || t.finished || t.buffer.size() > kChunk) write_out(t);
  }

  std::fesetenv(&fp);
  sys::restore_errors(errors);
  return v;
}

void finish() {
  Tracer *t = current.load(std::memory_order_acquire);
  if (!t) return;
  std::lock_guard<std::mutex> hold(t->lock);
  if (t->finished) return;
  t->finished = true;
  summary(t->format, t->stats, t->pid, &t->buffer);
  write_out(*t);
  t->buffer.release();  // the library may be unloaded next
}

}  // namespace tracer
