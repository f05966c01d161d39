// One export of the library under check, called so that nothing it does can
// end the checker: each call is guarded against faults and against not
// returning, texts are read within a bound, and every call is measured
// (platform's measured call) for what it does to the stack, the registers
// and the floating-point state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fault.h"
#include "interface/call.h"
#include "measuredcall.h"

namespace check {

// A text result is read up to this many bytes, its NUL included.
constexpr size_t kTextLimit = 4096;

struct Text {
  enum class Kind : uint8_t { Ok, Null, Unterminated, Unreadable };
  Kind kind = Kind::Ok;
  std::string bytes;  // Ok: the text without its NUL
};

// The text at p as it reads now, guarded against a fault.
Text read_text(const char *p);

// What a call gave: the value in the member the entry's result type names,
// and a text result read.
struct Result {
  iface::Value value{};
  Text text;
  size_t call = 0;  // the call that gave it, counted from the first call of the check
};

// The arguments of one call, in the export's own order. A text argument is
// held in text (or null_text) and pointed at when the call is made.
struct Args {
  iface::Arg arg[iface::kMaxParams] = {};
  std::string text[iface::kMaxParams];
  bool null_text[iface::kMaxParams] = {};

  void bind(const iface::Entry &entry);
};

// A fault as findings show it: what happened, and where (a module and the
// offset in it, and the place in the export fn, name, when it lies in its
// first kNearExport bytes; or an address in no module).
constexpr uintptr_t kNearExport = 4096;
std::string fault_text(const platform::Fault &fault, iface::Export fn, const char *name);

// "5 s", "1.5 s"
std::string seconds(unsigned ms);

// "csa(0, 3)", "stdsadstr(\"1e20\", \"0\")": the call as findings show it.
std::string call_text(const iface::Entry &entry, const Args &args);

// A result as findings show it.
std::string result_text(iface::Type type, const Result &result);

class Probe;

// The calls that showed a result found wrong: the one at gave it (as
// shown), after those from first set up the state it was made in.
struct Shown {
  size_t first, at;
  std::string result;
};

// Told of each call as it starts and of each finding as it is made: a
// worker passes them on to the program that reports.
struct Observer {
  virtual void calling(const Probe &probe, const std::string &call) = 0;
  virtual void found(const Probe &probe, uint8_t kind, const std::string &text, const Shown *shown) = 0;
  virtual void measured(const Probe &probe) = 0;
  virtual void looking_up(size_t index) = 0;
  // The operation at position of iface::kOperations is checked; reference
  // is the probe whose behaviour is its, or -1.
  virtual void checked(size_t position, int reference) = 0;
  // False: the call is not made, and gives zeros.
  virtual bool perform(const Probe &) { return true; }
  virtual void returned(const Probe &, bool) {}
  // A call that returned, its result read.
  virtual void gave(const Probe &, const Result &) {}

 protected:
  ~Observer() = default;
};

class Probe {
 public:
  Probe(const iface::Entry &entry, iface::Export fn, unsigned limit_ms) : entry_(&entry), fn_(fn), limit_ms_(limit_ms) {}

  const iface::Entry &entry() const { return *entry_; }
  bool present() const { return fn_ != nullptr; }
  bool usable() const { return fn_ != nullptr && !dead_; }
  // Not to be called: an earlier worker saw it end its process.
  void retire() { dead_ = true; }
  void observe(Observer *observer) { observer_ = observer; }
  // Where the check's calls of every export are counted.
  void count_in(size_t *calls) { sequence_ = calls; }

  // Calls the export. False once it has faulted or not returned, which is a
  // finding; it is not called again.
  bool call(const Args &args, Result *result);

  // Each kind of finding is made once for an export.
  enum class Kind : uint8_t {
    Decoration, Ending, Stack, Registers, X87, FpControl, ArgumentText, Text, Disagrees, OtherRegister, InvalidName,
    NameMoved, NameChanged, Required, Output, ChangesLater, Forked, kCount
  };
  void add_finding(Kind kind, const std::string &text, const Shown *shown = nullptr);
  const std::vector<std::string> &findings() const { return findings_; }

  // The convention as measured: "stdcall", "cdecl", or how many bytes it
  // removes; "-" where the platform has one convention, "?" before a call
  // returned.
  const std::string &convention() const { return convention_; }

 private:
  bool raw(const Args &args, Result *result);
  void measure(const platform::Measurement &measurement);
  void read_result_text(const std::string &call, Result *result);

  const iface::Entry *entry_;
  iface::Export fn_;
  unsigned limit_ms_;
  bool dead_ = false;
  Observer *observer_ = nullptr;
  size_t *sequence_ = nullptr;
  unsigned calls_ = 0;
  std::vector<std::string> findings_;
  bool reported_[static_cast<size_t>(Kind::kCount)] = {};
  std::string convention_ = platform::kStackTellsConvention ? "?" : "-";
};

}  // namespace check
