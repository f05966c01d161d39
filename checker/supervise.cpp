// fictcheck's supervisor and worker: the check run in a process of its own, restarted past an export that ends it.
//
// Messages from the worker, each a tag byte and its data:
//   L                    the library is loaded
//   E text               it is not: the reason
//   K index              looking up the entry index
//   C index call         calling it, as findings show the call
//   F index kind text    a finding on it, of its Probe::Kind
//   V index convention   its convention as measured
//   O position ref       the operation at position is checked; ref its reference
//   R index present convention   the entry's row, once the check is done
//   T fault              a fault outside the guarded call ends the worker
//   D                    the check is done
#include "supervise.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "fault.h"
#include "platform.h"
#include "worker.h"

namespace check {
namespace {

void send(char tag, const std::string &data) {
  const std::string m = tag + data;
  platform::send_message(m.data(), static_cast<uint32_t>(m.size()));
}

std::string index_byte(const Probe &p) { return std::string(1, static_cast<char>(&p.entry() - iface::kEntries)); }

struct Teller final : Observer {
  void calling(const Probe &probe, const std::string &call) override { send('C', index_byte(probe) + call); }
  void found(const Probe &probe, uint8_t kind, const std::string &text) override {
    send('F', index_byte(probe) + static_cast<char>(kind) + text);
  }
  void measured(const Probe &probe) override { send('V', index_byte(probe) + probe.convention()); }
  void looking_up(size_t index) override { send('K', std::string(1, static_cast<char>(index))); }
  void checked(size_t position, int reference) override {
    send('O', std::string(1, static_cast<char>(position)) + std::to_string(reference));
  }
};

// A worker that makes the calls of the check up to keep, skips those after
// it up to at, makes call at and says whether it returned.
struct Trial final : Observer {
  size_t keep, at, seq = 0;
  Trial(size_t k, size_t a) : keep(k), at(a) {}
  void calling(const Probe &, const std::string &call) override {
    if (seq == at) send('A', call);
  }
  bool perform(const Probe &) override {
    const size_t s = seq++;
    return s < keep || s >= at;
  }
  void returned(const Probe &, bool ok) override {
    if (seq - 1 != at) return;
    send(ok ? 'Y' : 'N', "");
    platform::end_process(0);
  }
  void found(const Probe &, uint8_t, const std::string &) override {}
  void measured(const Probe &) override {}
  void looking_up(size_t) override {}
  void checked(size_t, int) override {}
};

// "first;ref,ref,...;retired,...;unlooked,...[;keep;at]"
std::string state_text(const Resume &r, long keep = -1, long at = -1) {
  std::string s = std::to_string(r.first) + ";";
  for (size_t i = 0; i < iface::kOpCount; ++i) s += (i ? "," : "") + std::to_string(r.reference[i]);
  for (const bool *set : {r.retired, r.unlooked}) {
    s += ";";
    for (size_t i = 0; i < iface::kEntryCount; ++i)
      if (set[i]) s += std::to_string(i) + ",";
  }
  if (at >= 0) s += ";" + std::to_string(keep) + ";" + std::to_string(at);
  return s;
}

bool read_state(const std::string &text, Resume *r, long *keep, long *at) {
  const char *p = text.c_str();
  char *end = nullptr;
  r->first = std::strtoul(p, &end, 10);
  if (*end != ';' || r->first > iface::kOpCount) return false;
  p = end + 1;
  for (size_t i = 0; i < iface::kOpCount; ++i) {
    const long ref = std::strtol(p, &end, 10);
    if (end == p || ref < -1 || ref >= static_cast<long>(iface::kEntryCount)) return false;
    r->reference[i] = static_cast<int>(ref);
    p = end + (*end == ',' ? 1 : 0);
  }
  for (bool *set : {r->retired, r->unlooked}) {
    if (*p != ';') return false;
    ++p;
    while (*p >= '0' && *p <= '9') {
      const unsigned long i = std::strtoul(p, &end, 10);
      if (i >= iface::kEntryCount || *end != ',') return false;
      set[i] = true;
      p = end + 1;
    }
  }
  if (*p == ';') {
    *keep = std::strtol(p + 1, &end, 10);
    if (*end != ';' || *keep < 0) return false;
    *at = std::strtol(end + 1, &end, 10);
    if (*at < *keep) return false;
    p = end;
  }
  return *p == '\0';
}

// How a worker's end reads after a call: " ended the process (exit code 0)".
std::string ending_text(const platform::WorkerEnding &e, unsigned limit_ms) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.code));
  switch (e.how) {
    case platform::WorkerEnd::Exited: return " ended the process (exit code " + std::to_string(e.code) + ")";
    case platform::WorkerEnd::Signaled: return " ended the process by signal " + std::to_string(e.code);
    case platform::WorkerEnd::Exception: return std::string(" ended the process by exception ") + code;
    case platform::WorkerEnd::TimedOut: return " did not return within " + seconds(limit_ms);
    case platform::WorkerEnd::Garbled: return " wrote over the channel between fictcheck and its worker";
    default: return " ended the process";
  }
}

struct Row {
  bool present = false;
  std::string convention;  // as last measured; empty before
  std::vector<std::string> findings;
  bool reported[static_cast<size_t>(Probe::Kind::kCount)] = {};

  void add(uint8_t kind, const std::string &text) {
    if (kind >= std::size(reported) || reported[kind]) return;
    reported[kind] = true;
    findings.push_back(text);
  }
};

std::vector<const char *> worker_args(const char *path, const Options &options, const std::string &state,
                                      std::vector<std::string> *held) {
  held->push_back(std::string(kWorkerOption) + "=" + state);
  held->push_back("--timeout=" + std::to_string(options.limit_ms / 1000));
  std::string required;
  for (size_t i = 0; i < iface::kEntryCount; ++i)
    if (options.required[i]) required += std::string(required.empty() ? "" : ",") + iface::kEntries[i].name;
  if (!required.empty()) held->push_back("--require=" + required);
  held->push_back("--");
  held->push_back(path);
  std::vector<const char *> args;
  for (const std::string &s : *held) args.push_back(s.c_str());
  args.push_back(nullptr);
  return args;
}

// A fault of another thread of the library, or of the worker outside a
// call: told before the process ends, rather than left to the system's
// crash handling.
void fault_outside(const platform::Fault &fault) {
  send('T', fault_text(fault, nullptr, nullptr));
  platform::end_process(70);
}

// Whether call at fails in a fresh worker that makes only the calls before
// keep: 1 when it does, 0 when it returns, -1 when the trial cannot tell
// (the calls went another way).
int trial_fails(const char *path, const Options &options, const Resume &started, size_t keep, size_t at,
                const std::string &expected) {
  std::vector<std::string> held;
  const std::vector<const char *> args =
      worker_args(path, options, state_text(started, static_cast<long>(keep), static_cast<long>(at)), &held);
  const platform::Worker worker = platform::start_worker(nullptr, args.data());
  if (!worker) return -1;
  int answer = -1;
  bool calling = false;
  for (bool loaded = false;;) {
    const platform::Receipt r = platform::receive(worker, (loaded ? 2000 : 5000) + options.limit_ms);
    if (r.kind == platform::Receipt::Ended) {
      if (calling) answer = 1;
      break;
    }
    if (r.kind != platform::Receipt::Message || r.size == 0) continue;
    const char tag = r.data[0];
    if (tag == 'L') loaded = true;
    if (tag == 'A') {
      if (std::string(r.data + 1, r.size - 1) != expected) break;
      calling = true;
    }
    if (tag == 'Y' || tag == 'N') {
      answer = tag == 'N' ? 1 : 0;
      break;
    }
  }
  platform::stop_worker(worker);
  return answer;
}

// The earlier call of calls (those of a worker, its last the one that
// failed) that the failure comes from, or -1 when the last one fails first
// in a fresh worker too: the latest prefix of calls that the last one
// returns after, found by halving.
long culprit(const char *path, const Options &options, const Resume &started,
             const std::vector<std::string> &calls) {
  if (calls.size() < 2) return -1;
  const size_t at = calls.size() - 1;
  if (trial_fails(path, options, started, 0, at, calls[at]) != 0) return -1;
  size_t returns = 0, fails = at;
  while (fails - returns > 1) {
    const size_t mid = returns + (fails - returns) / 2;
    const int f = trial_fails(path, options, started, mid, at, calls[at]);
    if (f < 0) return -1;
    (f ? fails : returns) = mid;
  }
  return static_cast<long>(returns);
}

}  // namespace

void work(const char *path, const Options &options, const std::string &state) {
  Resume resume;
  long keep = -1, at = -1;
  if (!platform::attach_worker() || !read_state(state, &resume, &keep, &at)) {
    std::fprintf(stderr, "fictcheck: %s is for fictcheck's own use\n", kWorkerOption);
    platform::end_process(2);
  }
  const platform::Library library = platform::load_library(path);
  if (!library) {
    send('E', *path ? std::string("cannot load ") + path + ": " + platform::load_error()
                    : std::string("the library's path is empty"));
    platform::end_process(2);
  }
  // What its start-up code did to signals and crash handling is undone;
  // the guarded calls install their handlers over it.
  platform::reset_crash_handling();
  platform::catch_faults(fault_outside);
  send('L', "");
  Teller teller;
  Trial trial(static_cast<size_t>(keep < 0 ? 0 : keep), static_cast<size_t>(at < 0 ? 0 : at));
  resume.observer = at >= 0 ? static_cast<Observer *>(&trial) : &teller;
  const Report report = check_library(library, path, options, resume);
  for (size_t i = 0; i < report.exports.size(); ++i)
    send('R', std::string(1, static_cast<char>(i)) + (report.exports[i].present ? '1' : '0') +
                  report.exports[i].convention);
  send('D', "");
  platform::end_process(0);
}

bool supervise(const char *path, const Options &options, Report *report, std::string *reason) {
  Resume resume;
  Row rows[iface::kEntryCount];
  // Time for the worker's own limit to pass and its finding to arrive, and
  // for a process to start (about a second under Wine).
  const unsigned limit_ms = options.limit_ms + 2000, start_ms = options.limit_ms + 5000;
  size_t restarts = 0;
  for (;;) {
    std::vector<std::string> held;
    const std::vector<const char *> args = worker_args(path, options, state_text(resume), &held);
    const platform::Worker worker = platform::start_worker(nullptr, args.data());
    if (!worker) {
      *reason = std::string("cannot start a worker: ") + platform::start_error();
      return false;
    }
    const Resume started = resume;
    bool loaded = false, done = false, looking = false, abandoned = false;
    int in = -1;
    std::string call, refusal, outside, failure;
    std::vector<std::string> calls;
    std::vector<int> called;
    platform::WorkerEnding ending{platform::WorkerEnd::Running, 0};
    while (!done && !abandoned) {
      const platform::Receipt r = platform::receive(worker, loaded ? limit_ms : start_ms);
      if (r.kind == platform::Receipt::Ended) {
        ending = r.ending;
        break;
      }
      if (r.kind == platform::Receipt::Output) {
        // A banner at load is no export's; the report is unharmed either way.
        if (in >= 0 && !looking)
          rows[in].add(static_cast<uint8_t>(Probe::Kind::Output),
                       call + " wrote to standard output, where only fictcheck's report goes");
        continue;
      }
      if (r.size == 0) continue;
      const std::string data(r.data + 1, r.size - 1);
      const size_t index = data.empty() ? 0 : static_cast<unsigned char>(data[0]);
      const std::string indexed = "KCFVR";
      if (indexed.find(r.data[0]) != std::string::npos && (data.empty() || index >= iface::kEntryCount)) continue;
      switch (r.data[0]) {
        case 'L': loaded = true; break;
        case 'E': refusal = data; break;
        case 'K': in = static_cast<int>(index), looking = true, call = std::string("looking up ") + iface::kEntries[index].name; break;
        case 'C':
          in = static_cast<int>(index), looking = false, call = data.substr(1);
          calls.push_back(call);
          called.push_back(in);
          break;
        case 'F':
          if (data.size() < 2) break;
          // A call abandoned where it stood may have left the library's
          // state half changed (a lock taken): a fresh worker goes on
          // without the export, or without the earlier one to blame.
          if (static_cast<uint8_t>(data[1]) == static_cast<uint8_t>(Probe::Kind::Ending)) {
            if (looking) {
              rows[index].add(static_cast<uint8_t>(data[1]), data.substr(2));
              resume.unlooked[index] = true;
            } else {
              failure = data.substr(2);
            }
            abandoned = true;
          } else {
            rows[index].add(static_cast<uint8_t>(data[1]), data.substr(2));
          }
          break;
        case 'V': rows[index].convention = data.substr(1); break;
        case 'O':
          if (index < iface::kOpCount) {
            resume.first = index + 1;
            resume.reference[static_cast<size_t>(iface::kOperations[index].op)] = std::atoi(data.c_str() + 1);
          }
          break;
        case 'R':
          if (data.size() >= 2) {
            rows[index].present = data[1] == '1';
            if (rows[index].convention.empty() || data.substr(2) != "?") rows[index].convention = data.substr(2);
          }
          break;
        case 'T': outside = data; break;
        case 'D': done = true; break;
        default: break;
      }
    }
    const platform::WorkerEnding stopped = platform::stop_worker(worker);
    if (ending.how == platform::WorkerEnd::Running) ending = stopped;
    if (done) break;
    if (!loaded) {
      if (!refusal.empty()) {
        *reason = refusal;
      } else if (ending.how == platform::WorkerEnd::TimedOut) {
        *reason = std::string("cannot load ") + path + ": its start-up code did not return";
      } else {
        *reason = std::string("cannot load ") + path + ": its start-up code" + ending_text(ending, options.limit_ms);
      }
      return false;
    }
    if (abandoned && failure.empty()) continue;  // a look-up
    // Each restart retires one more export: a worker that ends where no
    // export is left to blame would end again.
    if (in < 0 || ++restarts > 2 * iface::kEntryCount) {
      *reason = std::string("cannot check ") + path + ": the worker" + ending_text(ending, options.limit_ms) +
                " outside any call";
      return false;
    }
    if (looking) {
      rows[in].add(static_cast<uint8_t>(Probe::Kind::Ending), call + ending_text(ending, options.limit_ms));
      resume.unlooked[in] = true;
      continue;
    }
    if (failure.empty())
      failure = call + (outside.empty() ? ending_text(ending, options.limit_ms)
                                        : " was under way when a fault outside it ended the process: " + outside);
    const long c = culprit(path, options, started, calls);
    if (c < 0) {
      rows[in].add(static_cast<uint8_t>(Probe::Kind::Ending), failure);
      resume.retired[in] = true;
      continue;
    }
    const bool hung = failure.find(" did not return within ") != std::string::npos;
    const size_t at = static_cast<size_t>(c);
    rows[called[at]].add(static_cast<uint8_t>(Probe::Kind::Ending),
                         calls[at] + (hung ? " left the library unable to return from later calls (" + call +
                                                 " returns when called first)"
                                           : " left the library broken for later calls: " + failure +
                                                 ", not when called first"));
    resume.retired[called[at]] = true;
  }
  report->library = path;
  report->exports.clear();
  for (size_t i = 0; i < iface::kEntryCount; ++i) {
    const Row &row = rows[i];
    report->exports.push_back(ExportReport{iface::kEntries[i].name, row.present, row.present ? row.convention : "-",
                                           row.findings});
  }
  return true;
}

}  // namespace check
