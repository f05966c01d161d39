// worker_probe ACTION [ARGS...]: a worker for the worker-process tests, which misbehaves as ACTION says.
//
// It attaches to its supervisor (except for "raise", which must meet its
// signals as they were passed on) and sends "ready", then:
//   args              sends each argument as a message, exits 0
//   exit CODE         exits with CODE through exit()
//   abort             abort()
//   throw             lets a C++ exception escape
//   hang              spins for ever
//   fault             writes to an unmapped address
//   stack             overflows its stack
//   print             writes a banner to standard output, then sends "after"
//   complain          writes to standard error, sends "after", exits 0
//   moved             points descriptor 1 (the standard output) at the null
//                     device, sends "after", exits 0
//   fork              starts a child that runs on, sends its process number,
//                     exits 0
//   timers            blocks, ignores and cancels every timer signal, hangs
//   logger            installs a crash handler that exits 0, takes the
//                     worker's handling back, faults
//   raise             raises SIGUSR1 (POSIX) without attaching, then exits 0
//   garble            writes a header no message has to the channel, hangs
//   big               sends one message of 200000 bytes, exits 0
//   load PATH NAME... loads the library at PATH and sends "loaded", takes
//                     the worker's crash handling back, then calls each
//                     export NAME of a few it knows, between "calling NAME"
//                     and "returned NAME", and exits 0; "load failed" and
//                     exit 1 when the library does not load
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"
#include "worker.h"

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/time.h>
#  include <unistd.h>
#endif

#if defined(__i386__)
#  define S __attribute__((stdcall))
#  define C __attribute__((cdecl))
#else
#  define S
#  define C
#endif

namespace {

volatile uintptr_t unmapped = 16;
volatile bool forever = true;

void send(const std::string &text) { platform::send_message(text.data(), static_cast<uint32_t>(text.size())); }

[[noreturn]] void spin() {
  while (forever) {
  }
  std::exit(0);
}

int depth(int n) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(n);
  if (n < 0) return 0;
  const int below = depth(n + 1);
  return below + frame[0];
}

#if defined(_WIN32)
LONG WINAPI swallow(EXCEPTION_POINTERS *) {
  ExitProcess(0);
  return EXCEPTION_EXECUTE_HANDLER;
}
#else
void swallow(int) { _exit(0); }
#endif

[[noreturn]] void fork_child(const char *self) {
#if defined(_WIN32)
  std::string line = std::string("\"") + self + "\" orphan";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) std::exit(9);
  send(std::to_string(info.dwProcessId));
#else
  (void)self;
  const pid_t child = fork();
  if (child == 0) spin();
  send(std::to_string(child));
#endif
  std::exit(0);
}

// Calls the export name of the interface with channel 0 (cead: 7, which a
// hanging device never returns from); false for a name it does not know.
bool call(platform::Library library, const std::string &name) {
  const platform::Proc proc = platform::resolve(library, name.c_str());
  if (!proc) return false;
  if (name == "stdeb" || name == "stdrsb") {
    reinterpret_cast<int32_t(S *)(int32_t)>(proc)(0);
  } else if (name == "stdneb" || name == "stdnsb") {
    reinterpret_cast<const char *(S *)(int32_t)>(proc)(0);
  } else if (name == "stdsb" || name == "sb") {
    reinterpret_cast<int32_t(S *)(int32_t, int32_t)>(proc)(1, 0);
  } else if (name == "eb") {
    reinterpret_cast<int32_t(S *)(int32_t)>(proc)(0);
  } else if (name == "crsb" || name == "cea") {
    reinterpret_cast<int32_t(C *)(int32_t)>(proc)(0);
  } else if (name == "csb") {
    reinterpret_cast<int32_t(C *)(int32_t, int32_t)>(proc)(0, 1);
  } else if (name == "cead") {
    reinterpret_cast<double(C *)(int32_t)>(proc)(7);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string action = argc > 1 ? argv[1] : "";
  if (action == "orphan") spin();  // the child "fork" starts on Windows
  if (action == "raise") {
#if !defined(_WIN32)
    raise(SIGUSR1);
#endif
    return 0;
  }
  // The channel's own setting, before attaching forgets it: "garble" writes
  // to it past the messages.
  const char *setting = std::getenv("FICTDEV_WORKER_CHANNEL");
  const std::string channel_setting = setting ? setting : "";
  if (!platform::attach_worker()) return 125;
  send("ready");
  if (action == "args") {
    for (int i = 2; i < argc; ++i) send(argv[i]);
  } else if (action == "exit") {
    std::exit(argc > 2 ? std::atoi(argv[2]) : 0);
  } else if (action == "abort") {
    std::abort();
  } else if (action == "throw") {
    throw std::string("escaped");
  } else if (action == "hang") {
    spin();
  } else if (action == "fault") {
    *reinterpret_cast<volatile int *>(unmapped) = 1;
  } else if (action == "stack") {
    return depth(0);
  } else if (action == "print") {
    std::fputs("banner\n", stdout);
    std::fflush(stdout);
    send("after");
    spin();
  } else if (action == "complain") {
    std::fputs("complaint\n", stderr);
    std::fflush(stderr);
    send("after");
  } else if (action == "moved") {
#if defined(_WIN32)
    SetStdHandle(STD_OUTPUT_HANDLE, CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
#else
    dup2(open("/dev/null", O_WRONLY), 1);
#endif
    send("after");
  } else if (action == "fork") {
    fork_child(argv[0]);
  } else if (action == "timers") {
#if !defined(_WIN32)
    struct itimerval off {};
    for (int which : {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF}) setitimer(which, &off, nullptr);
    for (int s : {SIGALRM, SIGVTALRM, SIGPROF}) signal(s, SIG_IGN);
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
#endif
    spin();
  } else if (action == "logger") {
#if defined(_WIN32)
    SetUnhandledExceptionFilter(swallow);
#else
    signal(SIGSEGV, swallow);
    signal(SIGBUS, swallow);
#endif
    platform::reset_crash_handling();
    *reinterpret_cast<volatile int *>(unmapped) = 1;
  } else if (action == "garble") {
    char bad[12];
    std::memset(bad, 0xFF, sizeof bad);
    const unsigned long long channel = std::strtoull(channel_setting.c_str(), nullptr, 10);
#if defined(_WIN32)
    DWORD written;
    WriteFile(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(channel)), bad, sizeof bad, &written, nullptr);
#else
    if (write(static_cast<int>(channel), bad, sizeof bad) != sizeof bad) return 9;
#endif
    spin();
  } else if (action == "load" && argc > 2) {
    const platform::Library library = platform::load_library(argv[2]);
    if (!library) {
      send("load failed");
      return 1;
    }
    send("loaded");
    platform::reset_crash_handling();
    for (int i = 3; i < argc; ++i) {
      send(std::string("calling ") + argv[i]);
      if (!call(library, argv[i])) return 9;
      send(std::string("returned ") + argv[i]);
    }
  } else if (action == "big") {
    std::string text(200000, 'x');
    for (size_t i = 0; i < text.size(); i += 1000) text[i] = static_cast<char>('a' + i / 1000 % 26);
    send(text);
  }
  return 0;
}
