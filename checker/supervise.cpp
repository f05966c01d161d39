// fictcheck's supervisor and worker: the check run in a process of its own, restarted past an export that ends it.
//
// Messages from the worker, each a tag byte and its data:
//   L                    the library is loaded
//   E text               it is not: the reason
//   K index              looking up the entry index
//   C index call         calling it, as findings show the call
//   F index kind text [NUL first;at;result]
//                        a finding on it, of its Probe::Kind, and the calls
//                        that showed a result found wrong
//   V index convention   its convention as measured
//   O position ref       the operation at position is checked; ref its reference
//   R index present convention   the entry's row, once the check is done
//   T fault              a fault outside the guarded call ends the worker
//   P index seq;call     a copy of the worker that the call, the worker's
//                        call seq, forked returned from it (and ends)
//   X end code           the call under way ends the process or its thread, of
//                        platform::CallEnd, its code in four bytes
//   D                    the check is done
// and from a trial worker:
//   A call               making the call tried
//   Y result             it returned and gave result
//   N                    it faulted or did not return
#include "supervise.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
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

// A copy of the worker that the library forked goes no further than the
// call it returned from.
void leave_if_forked(const Probe &probe, size_t seq, const std::string &call) {
  if (!platform::forked_copy()) return;
  send('P', index_byte(probe) + std::to_string(seq) + ";" + call);
  platform::end_process(0);
}

struct Teller final : Observer {
  std::string call;
  size_t seq = 0;
  void calling(const Probe &probe, const std::string &c) override {
    call = c;
    ++seq;
    send('C', index_byte(probe) + call);
  }
  void returned(const Probe &probe, bool) override { leave_if_forked(probe, seq, call); }
  void found(const Probe &probe, uint8_t kind, const std::string &text, const Shown *shown) override {
    std::string m = index_byte(probe) + static_cast<char>(kind) + text;
    if (shown) m += '\0' + std::to_string(shown->first) + ";" + std::to_string(shown->at) + ";" + shown->result;
    send('F', m);
  }
  void measured(const Probe &probe) override { send('V', index_byte(probe) + probe.convention()); }
  void looking_up(size_t index) override { send('K', std::string(1, static_cast<char>(index))); }
  void checked(size_t position, int reference) override {
    send('O', std::string(1, static_cast<char>(position)) + std::to_string(reference));
  }
};

// A worker that makes the calls of the check up to keep, skips those after
// it up to from, makes those from it up to at and tells how at ended.
struct Trial final : Observer {
  size_t keep, from, at, seq = 0;
  Trial(size_t k, size_t f, size_t a) : keep(k), from(f), at(a) {}
  void calling(const Probe &, const std::string &call) override {
    if (seq == at) send('A', call);
  }
  bool perform(const Probe &) override {
    const size_t s = seq++;
    return s < keep || s >= from;
  }
  void returned(const Probe &probe, bool ok) override {
    leave_if_forked(probe, seq, "");
    if (seq - 1 != at || ok) return;
    send('N', "");
    platform::end_process(0);
  }
  void gave(const Probe &probe, const Result &result) override {
    if (seq - 1 != at) return;
    send('Y', result_text(probe.entry().result, result));
    platform::end_process(0);
  }
  void found(const Probe &, uint8_t, const std::string &, const Shown *) override {}
  void measured(const Probe &) override {}
  void looking_up(size_t) override {}
  void checked(size_t, int) override {}
};

// Calls of a trial: the first keep made, those from from to at.
struct Tried {
  long keep = -1, from = -1, at = -1;
};

// "first;ref,ref,...;retired,...;unlooked,...[;keep;from;at]"
std::string state_text(const Resume &r, const Tried &tried = Tried()) {
  std::string s = std::to_string(r.first) + ";";
  for (size_t i = 0; i < iface::kOpCount; ++i) s += (i ? "," : "") + std::to_string(r.reference[i]);
  for (const bool *set : {r.retired, r.unlooked}) {
    s += ";";
    for (size_t i = 0; i < iface::kEntryCount; ++i)
      if (set[i]) s += std::to_string(i) + ",";
  }
  if (tried.at >= 0)
    s += ";" + std::to_string(tried.keep) + ";" + std::to_string(tried.from) + ";" + std::to_string(tried.at);
  return s;
}

bool read_state(const std::string &text, Resume *r, Tried *tried) {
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
    tried->keep = std::strtol(p + 1, &end, 10);
    if (*end != ';' || tried->keep < 0) return false;
    tried->from = std::strtol(end + 1, &end, 10);
    if (*end != ';' || tried->from < tried->keep) return false;
    tried->at = std::strtol(end + 1, &end, 10);
    if (tried->at < tried->from) return false;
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

// How call tried.at goes in a fresh worker that makes only the calls of
// tried: 1 when it fails, 0 when it returns (*result what it gave), -1 when
// the trial cannot tell (the calls went another way).
int trial(const char *path, const Options &options, const Resume &started, const Tried &tried,
          const std::string &expected, std::string *result) {
  std::vector<std::string> held;
  const std::vector<const char *> args = worker_args(path, options, state_text(started, tried), &held);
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
      *result = std::string(r.data + 1, r.size - 1);
      break;
    }
  }
  platform::stop_worker(worker);
  return answer;
}

// The earlier call of calls (those of a worker) after which call at goes
// wrong, as bad tells of a trial's answer and result, or -1 when it goes
// wrong first in a fresh worker too (the calls from from on made, those
// that set up its state): the latest prefix of calls that it goes right
// after, found by halving. *first is what it gave first.
template <typename Bad>
long culprit(const char *path, const Options &options, const Resume &started, const std::vector<std::string> &calls,
             size_t from, size_t at, Bad bad, std::string *first) {
  if (from == 0 || at >= calls.size()) return -1;
  const auto tried = [&](size_t keep, std::string *result) {
    const int answer = trial(path, options, started, Tried{static_cast<long>(keep), static_cast<long>(from),
                                                           static_cast<long>(at)}, calls[at], result);
    return answer < 0 ? -1 : bad(answer, *result) ? 1 : 0;
  };
  if (tried(0, first) != 0) return -1;
  size_t good = 0, wrong = from;
  while (wrong - good > 1) {
    const size_t mid = good + (wrong - good) / 2;
    std::string result;
    const int f = tried(mid, &result);
    if (f < 0) return -1;
    (f ? wrong : good) = mid;
  }
  return static_cast<long>(good);
}

// A finding on a result, kept until the worker's end: an earlier call may
// have caused it.
struct Suspect {
  size_t row;
  std::string text;
  size_t first, at;
  std::string result;
};

// How the call under way ends the worker, told before it does: in a
// signal handler or an exit handler, with nothing allocated. The exit a
// library asks for goes on, so that its code is seen.
void call_ended(platform::CallEnd end, uint32_t code) {
  char m[6] = {'X', static_cast<char>(end)};
  std::memcpy(m + 2, &code, sizeof code);
  platform::send_message(m, sizeof m);
  if (end != platform::CallEnd::ProcessExit) platform::end_process(70);
}

// How a call's end reads, from what the worker told: " ended its thread".
std::string call_end_text(const std::string &told, const platform::WorkerEnding &e, unsigned limit_ms) {
  uint32_t code = 0;
  std::memcpy(&code, told.data() + 1, sizeof code);
  char status[16];
  std::snprintf(status, sizeof status, "0x%08X", static_cast<unsigned>(code));
  switch (static_cast<platform::CallEnd>(told[0])) {
    case platform::CallEnd::ProcessExit:
      return e.how == platform::WorkerEnd::Exited ? ending_text(e, limit_ms) : " ended the process";
    case platform::CallEnd::ThreadExit: return " ended its thread";
    case platform::CallEnd::Abort: return " ended the process by abort()";
    case platform::CallEnd::CppException: return " let a C++ exception escape";
    case platform::CallEnd::SystemException: return std::string(" ended the process by exception ") + status;
  }
  return ending_text(e, limit_ms);
}

struct Checking {
  platform::Library library;
  const char *path;
  const Options *options;
  const Resume *resume;
};

void check_and_tell(void *data) {
  const Checking &c = *static_cast<const Checking *>(data);
  const Report report = check_library(c.library, c.path, *c.options, *c.resume);
  for (size_t i = 0; i < report.exports.size(); ++i)
    send('R', std::string(1, static_cast<char>(i)) + (report.exports[i].present ? '1' : '0') +
                  report.exports[i].convention);
  send('D', "");
}

}  // namespace

void work(const char *path, const Options &options, const std::string &state) {
  Resume resume;
  Tried tried;
  if (!platform::attach_worker() || !read_state(state, &resume, &tried)) {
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
  Trial trial(static_cast<size_t>(tried.keep < 0 ? 0 : tried.keep), static_cast<size_t>(tried.from < 0 ? 0 : tried.from),
              static_cast<size_t>(tried.at < 0 ? 0 : tried.at));
  resume.observer = tried.at >= 0 ? static_cast<Observer *>(&trial) : &teller;
  // An export that ends the process or its thread is seen for what it does.
  Checking checking{library, path, &options, &resume};
  platform::run_watched(check_and_tell, &checking, call_ended);
  platform::end_process(0);
}

bool supervise(const char *path, const Options &options, Report *report, std::string *reason) {
  Resume resume;
  Row rows[iface::kEntryCount];
  std::vector<std::string> library_findings;
  bool printed_at_load = false;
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
    std::string call, refusal, outside, failure, told;
    std::vector<std::string> calls;
    std::vector<int> called;
    std::vector<Suspect> suspects;
    std::map<size_t, std::pair<unsigned long, std::string>> forks;
    platform::WorkerEnding ending{platform::WorkerEnd::Running, 0};
    while (!done && !abandoned) {
      const platform::Receipt r = platform::receive(worker, loaded ? limit_ms : start_ms);
      if (r.kind == platform::Receipt::Ended) {
        ending = r.ending;
        break;
      }
      if (r.kind == platform::Receipt::Output) {
        // The report is unharmed; a host's output would not be.
        if (!loaded) {
          if (!printed_at_load)
            library_findings.push_back("the library's load wrote to standard output, where only fictcheck's report goes");
          printed_at_load = true;
        } else if (in >= 0) {
          rows[in].add(static_cast<uint8_t>(Probe::Kind::Output),
                       call + " wrote to standard output, where only fictcheck's report goes");
        }
        continue;
      }
      if (r.size == 0) continue;
      const std::string data(r.data + 1, r.size - 1);
      const size_t index = data.empty() ? 0 : static_cast<unsigned char>(data[0]);
      const std::string indexed = "KCFVRP";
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
            const size_t nul = data.find('\0', 2);
            const std::string text = data.substr(2, nul == std::string::npos ? std::string::npos : nul - 2);
            rows[index].add(static_cast<uint8_t>(data[1]), text);
            char *end = nullptr;
            if (nul == std::string::npos) break;
            const unsigned long first = std::strtoul(data.c_str() + nul + 1, &end, 10);
            if (*end != ';') break;
            const unsigned long at = std::strtoul(end + 1, &end, 10);
            if (*end == ';' && first <= at) suspects.push_back(Suspect{index, text, first, at, end + 1});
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
        case 'P': {
          // The copies of several calls may be heard in any order: the first call's is kept.
          char *end = nullptr;
          const unsigned long seq = std::strtoul(data.c_str() + 1, &end, 10);
          if (*end != ';') break;
          auto &first = forks[index];
          if (first.second.empty() || seq < first.first)
            first = {seq, std::string(end + 1) + " forked a process that outlived the call"};
          break;
        }
        case 'X':
          if (data.size() == 5) told = data;
          break;
        case 'D': done = true; break;
        default: break;
      }
    }
    const platform::WorkerEnding stopped = platform::stop_worker(worker);
    if (ending.how == platform::WorkerEnd::Running) ending = stopped;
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
    for (const auto &f : forks) rows[f.first].add(static_cast<uint8_t>(Probe::Kind::Forked), f.second.second);
    // A wrong result that the call does not give first in a fresh worker
    // is the earlier call's doing.
    for (const Suspect &suspect : suspects) {
      std::string first;
      const long c = culprit(path, options, started, calls, suspect.first, suspect.at,
                             [&](int failed, const std::string &result) { return failed || result == suspect.result; },
                             &first);
      if (c < 0) continue;
      std::vector<std::string> &was = rows[suspect.row].findings;
      was.erase(std::remove(was.begin(), was.end(), suspect.text), was.end());
      rows[called[static_cast<size_t>(c)]].add(static_cast<uint8_t>(Probe::Kind::ChangesLater),
                                               calls[static_cast<size_t>(c)] + " changed what later calls give: " +
                                                   calls[suspect.at] + " gave " + suspect.result + ", and " + first +
                                                   " when called first");
    }
    if (done) break;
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
    std::string first_result;
    if (failure.empty())
      failure = call + (!outside.empty() ? " was under way when a fault outside it ended the process: " + outside
                        : !told.empty()  ? call_end_text(told, ending, options.limit_ms)
                                         : ending_text(ending, options.limit_ms));
    const long c = culprit(path, options, started, calls, calls.size() - 1, calls.size() - 1,
                           [](int failed, const std::string &) { return failed != 0; }, &first_result);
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
  report->findings = library_findings;
  report->exports.clear();
  for (size_t i = 0; i < iface::kEntryCount; ++i) {
    const Row &row = rows[i];
    report->exports.push_back(ExportReport{iface::kEntries[i].name, row.present, row.present ? row.convention : "-",
                                           row.findings});
  }
  return true;
}

}  // namespace check
