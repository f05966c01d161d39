// Worker processes of the platform layer, against a probe worker that ends, hangs, crashes and prints in each way a library can.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "worker.h"

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include <signal.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <fstream>
#endif

namespace {

using platform::WorkerEnd;

#if defined(_WIN32)
// A constant beside the macro lets the tests choose between the POSIX and Windows columns in plain
// expressions, so both columns compile on either system.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A run as the supervisor sees it: each message's text, "<output>" where
// the worker wrote to its standard output, and how it ended.
struct Transcript {
  std::vector<std::string> events;
  platform::WorkerEnding ending;
  std::string output;
  std::string errors;
  double seconds;
};

// Runs the probe with args to its end and gathers what the supervisor received. The limit is
// handed to each receive call anew. A worker that does not start fails the test here and gives an
// empty transcript, so callers must check the number of events before they index them.
Transcript watch(std::vector<std::string> args, unsigned limit_ms) {
  std::vector<const char *> argv;
  for (const std::string &a : args) argv.push_back(a.c_str());
  // The list ends with a null pointer. Its other entries point into the strings of args, which
  // must therefore stay unchanged until the worker has started.
  argv.push_back(nullptr);
  Transcript r{};
  const auto start = std::chrono::steady_clock::now();
  platform::Worker worker = platform::start_worker(WORKER_PROBE_PATH, argv.data());
  EXPECT_NE(worker, nullptr) << platform::start_error();
  if (!worker) return r;
  for (;;) {
    const platform::Receipt receipt = platform::receive(worker, limit_ms);
    if (receipt.kind == platform::Receipt::Ended) {
      r.ending = receipt.ending;
      break;
    }
    // A message is taken by its size, not up to a zero byte, and copied, so the transcript does
    // not depend on the receipt.
    r.events.push_back(receipt.kind == platform::Receipt::Output ? "<output>" : std::string(receipt.data, receipt.size));
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The streams are reached through the worker, so their contents are copied before stop_worker,
  // the last call made with it.
  const platform::WorkerStream &out = platform::worker_output(worker);
  const platform::WorkerStream &err = platform::worker_errors(worker);
  r.output.assign(out.head, out.head_size);
  r.errors.assign(err.head, err.head_size);
  // A worker that has ended by itself still goes through stop_worker, which must then repeat the
  // end already received and not report a kill.
  const platform::WorkerEnding again = platform::stop_worker(worker);
  EXPECT_EQ(again.how, r.ending.how) << "stop_worker tells another end than receive";
  return r;
}

struct Row {
  const char *name;
  std::vector<std::string> args;
  std::vector<std::string> events;  // after "ready"
  WorkerEnd how;
  // What the code means depends on how the worker ended: an exit code, a signal number or a
  // Windows exception code. It is 0 for a timeout.
  uint32_t posix_code;
  WorkerEnd windows_how;
  uint32_t windows_code;
};

// A row that is meant to time out waits this limit out in full, so it is short. The others get a
// minute, so that a slow machine is not taken for a hang.
constexpr unsigned kHangLimitMs = 1500;
constexpr unsigned kLimitMs = 60000;

// abort() on Windows is the C runtime's exit code 3.
const Row kRows[] = {
    {"returns", {"args"}, {}, WorkerEnd::Exited, 0, WorkerEnd::Exited, 0},
    {"exits_with_its_code", {"exit", "3"}, {}, WorkerEnd::Exited, 3, WorkerEnd::Exited, 3},
    {"exit_0_is_an_end_too", {"exit", "0"}, {}, WorkerEnd::Exited, 0, WorkerEnd::Exited, 0},
    {"aborts", {"abort"}, {}, WorkerEnd::Signaled, SIGABRT, WorkerEnd::Exited, 3},
    {"escaped_exception", {"throw"}, {}, WorkerEnd::Signaled, SIGABRT, WorkerEnd::Exited, 3},
    {"hangs_past_the_limit", {"hang"}, {}, WorkerEnd::TimedOut, 0, WorkerEnd::TimedOut, 0},
    {"faults", {"fault"}, {}, WorkerEnd::Signaled, SIGSEGV, WorkerEnd::Exception, 0xC0000005},
    {"overflows_its_stack", {"stack"}, {}, WorkerEnd::Signaled, SIGSEGV, WorkerEnd::Exception, 0xC00000FD},
    {"timers_blocked_and_cancelled", {"timers"}, {}, WorkerEnd::TimedOut, 0, WorkerEnd::TimedOut, 0},
    {"crash_logger_taken_back", {"logger"}, {}, WorkerEnd::Signaled, SIGSEGV, WorkerEnd::Exception,
     0xC0000005},
    {"output_before_the_message_after_it", {"print"}, {"<output>", "after"}, WorkerEnd::TimedOut, 0,
     WorkerEnd::TimedOut, 0},
    {"standard_error_is_no_output", {"complain"}, {"after"}, WorkerEnd::Exited, 0, WorkerEnd::Exited, 0},
    {"descriptor_1_moved", {"moved"}, {"after"}, WorkerEnd::Exited, 0, WorkerEnd::Exited, 0},
    {"no_message_on_the_channel", {"garble"}, {}, WorkerEnd::Garbled, 0, WorkerEnd::Garbled, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row.
// Without it a failure would print the row as raw bytes.
void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

class WorkerEnds : public ::testing::TestWithParam<Row> {};

TEST_P(WorkerEnds, AsTheSupervisorSeesIt) {
  const Row &row = GetParam();
  // The POSIX column is enough to tell: the rows of this table that time out do so on both
  // systems.
  const bool hangs = row.how == WorkerEnd::TimedOut;
  const Transcript r = watch(row.args, hangs ? kHangLimitMs : kLimitMs);
  std::vector<std::string> events{"ready"};
  events.insert(events.end(), row.events.begin(), row.events.end());
  EXPECT_EQ(r.events, events);
  EXPECT_EQ(r.ending.how, kWindows ? row.windows_how : row.how);
  EXPECT_EQ(r.ending.code, kWindows ? row.windows_code : row.posix_code) << std::hex << r.ending.code;
  if (hangs) {
    // The time runs from before the start of the process, so it covers start-up and earlier
    // messages as well as the limit. Ten seconds of slack allow 11.5 in all.
    EXPECT_LT(r.seconds, kHangLimitMs / 1000.0 + 10) << "killed long after the limit";
  }
  // Only the print row may leave anything here. For complain and moved the empty text shows that
  // neither standard error nor a moved descriptor is taken for output. On Windows the text mode of
  // the C runtime writes a newline as \r\n.
  EXPECT_EQ(r.output, row.args[0] != "print" ? "" : kWindows ? "banner\r\n" : "banner\n");
  if (row.args[0] == "complain") {
    EXPECT_EQ(r.errors, kWindows ? "complaint\r\n" : "complaint\n");
  }
}

// The row names become parts of test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Probe, WorkerEnds, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row> &p) { return std::string(p.param.name); });

// Arguments reach the worker as they were given, whatever the system's
// command line makes of spaces, quotes and backslashes.
TEST(Worker, ArgumentsArriveWhole) {
  // The probe sends each argument back as one message, so the empty word must show up as an empty
  // event. The word with both a space and a final backslash is the hard one on Windows: it needs
  // quotes, and a lone backslash before the closing quote would escape it.
  const std::vector<std::string> words = {"plain", "two words", "", "a\"quote", "back\\slash", "tail\\",
                                          "tail\\ space\\", "\\\"", "tab\there", "\xE9t\xE9"};
  std::vector<std::string> args{"args"};
  args.insert(args.end(), words.begin(), words.end());
  const Transcript r = watch(args, kLimitMs);
  std::vector<std::string> events{"ready"};
  events.insert(events.end(), words.begin(), words.end());
  EXPECT_EQ(r.events, events);
  EXPECT_EQ(r.ending.how, WorkerEnd::Exited);
}

// A message longer than a pipe holds arrives whole and in one piece.
TEST(Worker, LongMessageWhole) {
  const Transcript r = watch({"big"}, kLimitMs);
  // An assertion, since the lines below index the second event.
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[1].size(), 200000u);
  EXPECT_EQ(r.events[1].substr(0, 3), "axx");
  // A letter that depends on the position shows that late parts are in place, which the size alone
  // would not. 199 % 26 is 17, so this byte must be 'r'.
  EXPECT_EQ(r.events[1][199000], 'a' + 199 % 26);
  EXPECT_EQ(r.ending.how, WorkerEnd::Exited);
}

bool process_gone(unsigned long id) {
#if defined(_WIN32)
  // An id that cannot be opened counts as gone. Otherwise the process gets five seconds to end,
  // since its death may still be under way.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (!process) return true;
  const bool gone = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
#else
  // Killed, it may stay a zombie of whatever process took it in.
  for (int i = 0; i < 250; ++i) {
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // spaces or a ')'. The last ')' is therefore the one to search for: in "12 (a) b) Z 1" the
    // state is two characters after it.
    const size_t paren = text.rfind(')');
    if (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z') return true;
    usleep(20000);
  }
  return false;
#endif
}

// The worker's end ends what it started and left running, which holds its
// pipes: the supervisor does not wait for it.
TEST(Worker, ChildThatRunsOnDiesWithIt) {
  const Transcript r = watch({"fork"}, kLimitMs);
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.ending.how, WorkerEnd::Exited);
  // This bound lies well under the limit of 60 seconds, so an end noticed only when the limit runs
  // out would fail here. The second event is the id of the child, in decimal.
  EXPECT_LT(r.seconds, 30);
  EXPECT_TRUE(process_gone(std::stoul(r.events[1]))) << "process " << r.events[1];
}

// A worker still running is killed by stop_worker.
TEST(Worker, StoppedWhileRunning) {
  const char *args[] = {"hang", nullptr};
  platform::Worker worker = platform::start_worker(WORKER_PROBE_PATH, args);
  ASSERT_NE(worker, nullptr) << platform::start_error();
  // Waiting for the first message makes sure that the worker is up and running when it is stopped.
  const platform::Receipt first = platform::receive(worker, kLimitMs);
  ASSERT_EQ(first.kind, platform::Receipt::Message);
  EXPECT_EQ(std::string(first.data, first.size), "ready");
  EXPECT_EQ(platform::stop_worker(worker).how, WorkerEnd::Killed);
}

#if !defined(_WIN32)
// Signals the supervisor ignores or blocks are the worker's default again:
// exec keeps both.
TEST(Worker, SignalsStartAtTheirDefault) {
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  // Both obstacles are set at once, since either alone would keep the signal from ending the
  // worker: ignored it is dropped, blocked it stays pending.
  sigaction(SIGUSR1, &ignore, &previous);
  sigset_t usr1, mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &mask);
  const Transcript r = watch({"raise"}, kLimitMs);
  // The mask goes back while the signal is still ignored, so one left pending is dropped and
  // cannot end the test program.
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(r.ending.how, WorkerEnd::Signaled);
  EXPECT_EQ(r.ending.code, static_cast<uint32_t>(SIGUSR1));
}

// A supervisor whose standard output and error are closed gets their
// numbers for descriptors of its own: the worker's channel is neither.
TEST(Worker, SupervisorWithoutStandardStreams) {
  const int out = dup(1), err = dup(2);
  // New descriptors take the lowest free numbers, so those opened inside watch can now be 1 and 2.
  close(1);
  close(2);
  const Transcript r = watch({"args", "x"}, kLimitMs);
  // The streams come back before the expectations below, whose failures could not be printed
  // otherwise.
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  EXPECT_EQ(r.events, (std::vector<std::string>{"ready", "x"}));
  EXPECT_EQ(r.ending.how, WorkerEnd::Exited);
}
#endif

TEST(Worker, ProgramThatCannotStart) {
  const char *args[] = {nullptr};
  // A failed start must be told at once, by null and a reason, and not as a worker that ends
  // early.
  EXPECT_EQ(platform::start_worker("/nonexistent/worker_probe", args), nullptr);
  EXPECT_STRNE(platform::start_error(), "");
}

// The test program was not started by start_worker, so it has no channel to attach to.
TEST(Worker, NotAWorker) { EXPECT_FALSE(platform::attach_worker()); }

// The fixture devices that misbehave in their process, loaded and called in
// a worker, as the checker will.
struct DeviceRow {
  const char *defect;
  std::vector<std::string> calls;
  std::vector<std::string> events;  // after "ready"
  WorkerEnd how;
  uint32_t posix_code;
  WorkerEnd windows_how;
  uint32_t windows_code;
  // The loader takes an exception of the start-up code for a failed load.
  bool windows_load_fails = false;
};

void PrintTo(const DeviceRow &row, std::ostream *out) { *out << row.defect; }

// Builds the events for a device whose last call does not return. For sb and eb these are
// "loaded", "calling sb", "returned sb" and "calling eb".
std::vector<std::string> calling(std::vector<std::string> names) {
  std::vector<std::string> events{"loaded"};
  for (size_t i = 0; i < names.size(); ++i) {
    events.push_back("calling " + names[i]);
    if (i + 1 < names.size()) events.push_back("returned " + names[i]);
  }
  return events;
}

// Rows without events end before the load is done, so not even "loaded" arrives. The exports given
// to calling must repeat those in calls. In the rows compiled for POSIX alone, Running and 0
// merely fill the Windows columns, which are not read there.
const DeviceRow kDeviceRows[] = {
    {"banner", {}, {"<output>", "loaded"}, WorkerEnd::Exited, 0, WorkerEnd::Exited, 0},
    {"startup_hang", {}, {}, WorkerEnd::TimedOut, 0, WorkerEnd::TimedOut, 0},
    {"startup_fault", {}, {}, WorkerEnd::Signaled, SIGSEGV, WorkerEnd::Exited, 1, true},
    {"startup_exit", {}, {}, WorkerEnd::Exited, 0, WorkerEnd::Exited, 0},
    {"exit", {"stdeb"}, calling({"stdeb"}), WorkerEnd::Exited, 0, WorkerEnd::Exited, 0},
    {"abort", {"stdneb"}, calling({"stdneb"}), WorkerEnd::Signaled, SIGABRT, WorkerEnd::Exited, 3},
    {"throw", {"stdnsb"}, calling({"stdnsb"}), WorkerEnd::Signaled, SIGABRT, WorkerEnd::Exited, 3},
    {"thread_exit", {"stdsb"}, calling({"stdsb"}), WorkerEnd::Exited, 0, WorkerEnd::Exited, 0},
    {"stack", {"crsb"}, calling({"crsb"}), WorkerEnd::Signaled, SIGSEGV, WorkerEnd::Exception, 0xC00000FD},
    {"crash_logger", {"stdrsb"}, calling({"stdrsb"}), WorkerEnd::Signaled, SIGSEGV, WorkerEnd::Exception,
     0xC0000005},
    {"thread_fault", {"sb", "eb"}, calling({"sb", "eb"}), WorkerEnd::Signaled, SIGSEGV, WorkerEnd::Exception,
     0xC0000005},
    {"lock", {"csb", "cea"}, calling({"csb", "cea"}), WorkerEnd::TimedOut, 0, WorkerEnd::TimedOut, 0},
#if !defined(_WIN32)
    {"segv_blocked", {"stdrsb"}, calling({"stdrsb"}), WorkerEnd::Signaled, SIGSEGV, WorkerEnd::Running, 0},
    {"alarm_handler", {"cead"}, calling({"cead"}), WorkerEnd::TimedOut, 0, WorkerEnd::Running, 0},
    {"alarm_blocked", {"cead"}, calling({"cead"}), WorkerEnd::TimedOut, 0, WorkerEnd::Running, 0},
    {"timer_cancelled", {"cead"}, calling({"cead"}), WorkerEnd::TimedOut, 0, WorkerEnd::Running, 0},
#endif
};

class DeviceInWorker : public ::testing::TestWithParam<DeviceRow> {};

TEST_P(DeviceInWorker, EndsAsItsDefectSays) {
  const DeviceRow &row = GetParam();
  char path[4096];
  // The pattern is a printf format that takes the name of the defect, so each defect must match
  // the file name of a built fixture.
  std::snprintf(path, sizeof path, FICTCHECK_DEVICE_PATTERN, row.defect);
  std::vector<std::string> args{"load", path};
  args.insert(args.end(), row.calls.begin(), row.calls.end());
  const WorkerEnd how = kWindows ? row.windows_how : row.how;
  const Transcript r = watch(args, how == WorkerEnd::TimedOut ? kHangLimitMs : kLimitMs);
  std::vector<std::string> events{"ready"};
  // The load then fails inside the worker, which reports it and exits with code 1, so the events
  // of the row do not apply.
  if (kWindows && row.windows_load_fails) {
    events.push_back("load failed");
  } else {
    events.insert(events.end(), row.events.begin(), row.events.end());
  }
  EXPECT_EQ(r.events, events);
  EXPECT_EQ(r.ending.how, how);
  EXPECT_EQ(r.ending.code, kWindows ? row.windows_code : row.posix_code) << std::hex << r.ending.code;
}

INSTANTIATE_TEST_SUITE_P(Fixture, DeviceInWorker, ::testing::ValuesIn(kDeviceRows),
                         [](const ::testing::TestParamInfo<DeviceRow> &p) { return std::string(p.param.defect); });

}  // namespace
