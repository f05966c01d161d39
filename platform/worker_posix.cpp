// Worker processes on POSIX systems: fork and exec, a pipe and two files, a process group per worker.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "worker.h"
#include "worker_channel.h"

extern char **environ;

namespace platform {

struct WorkerProcess {
  pid_t pid;
  int channel;  // -1 once at its end
  int out;      // the files the worker's standard output and error write to
  int err;
  channel::Inbox inbox;
  WorkerStream output;
  WorkerStream errors;
  WorkerEnding ending;
};

namespace {

using channel::kVariable;
// How often a running worker is looked at for its end: a child it forked may
// hold the pipes open after it, so their end says nothing.
constexpr int kSliceMs = 20;

char failure[256] = "";
int channel_fd = -1;
int output_fd = -1;  // the worker's standard output as it started

uint64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

void close_fd(int *fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

uint64_t file_size(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The stream's size and first bytes as its file holds them now.
const WorkerStream &look(int fd, WorkerStream *stream) {
  stream->size = file_size(fd);
  const ssize_t n = fd >= 0 ? pread(fd, stream->head, sizeof stream->head, 0) : 0;
  stream->head_size = n > 0 ? static_cast<size_t>(n) : 0;
  return *stream;
}

// A file of its own for a standard stream of the worker, already removed:
// the worker writes at its end through a descriptor of its own, while this
// side reads it from the start. A file, unlike a pipe, never blocks a
// writer, and its size, read by the worker as it sends a message, places
// what was written among the messages.
bool make_stream(int *reader, int *writer) {
  const char *dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/fictdev-worker-XXXXXX";
  *reader = mkostemp(path.data(), O_CLOEXEC);
  if (*reader < 0) return false;
  *writer = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  unlink(path.c_str());
  return *writer >= 0;
}

// Reads what the pipe holds now; false once it is at its end.
bool drain(int *fd, std::string *into) {
  if (*fd < 0) return false;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(*fd, chunk, sizeof chunk);
    if (n > 0) {
      into->append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    close_fd(fd);
    return false;
  }
}

// Under a user-mode emulator a program of another processor cannot exec
// itself: the kernel would refuse its file. The emulator's own file and
// options precede the program's arguments on the thread's real command line,
// which the emulator does not rewrite as it does the process's.
std::vector<std::string> emulator_prefix() {
  std::vector<std::string> prefix;
#if defined(__linux__)
  char self[4096], real[4096];
  const ssize_t a = readlink("/proc/self/exe", self, sizeof self);
  const ssize_t b = readlink("/proc/thread-self/exe", real, sizeof real);
  if (a <= 0 || b <= 0 || (a == b && std::memcmp(self, real, static_cast<size_t>(a)) == 0)) return prefix;
  auto words = [](const char *path) {
    std::vector<std::string> out;
    std::string text;
    if (FILE *f = std::fopen(path, "rb")) {
      char chunk[4096];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
      std::fclose(f);
    }
    for (size_t i = 0; i < text.size();) {
      const size_t end = text.find('\0', i);
      out.push_back(text.substr(i, end - i));
      i = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
  };
  const std::vector<std::string> mine = words("/proc/self/cmdline");
  const std::vector<std::string> whole = words("/proc/thread-self/cmdline");
  if (mine.empty() || whole.size() <= mine.size()) return prefix;
  if (!std::equal(mine.begin(), mine.end(), whole.end() - static_cast<std::ptrdiff_t>(mine.size()))) return prefix;
  prefix.assign(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(mine.size()));
  prefix[0] = std::string(real, static_cast<size_t>(b));
#endif
  return prefix;
}

std::string own_file() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// A descriptor above the standard ones: a supervisor with one of them
// closed would get its number for a pipe, which the child's own standard
// streams would then take over.
int high(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

void set_failure(const char *what, int error) {
  std::snprintf(failure, sizeof failure, "%s: %s", what, std::strerror(error));
}

WorkerEnding decode(const siginfo_t &info) {
  if (info.si_code == CLD_EXITED) return {WorkerEnd::Exited, static_cast<uint32_t>(info.si_status)};
  return {WorkerEnd::Signaled, static_cast<uint32_t>(info.si_status)};
}

// Kills the worker's process group and reaps the worker. The worker is
// reaped last, so that its group's number is not given to another process
// before the kill.
void kill_and_reap(WorkerProcess *w) {
  kill(-w->pid, SIGKILL);
  kill(w->pid, SIGKILL);
  int status;
  while (waitpid(w->pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void finish(WorkerProcess *w, WorkerEnding ending) {
  w->ending = ending;
  kill_and_reap(w);
  // What it and its group sent before they ended is still in the pipe.
  drain(&w->channel, &w->inbox.pending);
  close_fd(&w->channel);
}

// The worker's end when it has ended on its own, left unreaped.
bool ended(WorkerProcess *w, WorkerEnding *ending) {
  siginfo_t info;
  info.si_pid = 0;
  if (waitid(P_PID, static_cast<id_t>(w->pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
    return false;
  *ending = decode(info);
  return true;
}

}  // namespace

Worker start_worker(const char *program, const char *const *args) {
  std::string path = program ? program : own_file();
  if (path.empty()) {
    std::snprintf(failure, sizeof failure, "the program's own file is unknown");
    return nullptr;
  }
  // Under an emulator the exec of the emulator succeeds whatever the file.
  if (access(path.c_str(), X_OK) != 0) {
    set_failure(path.c_str(), errno);
    return nullptr;
  }
  std::vector<std::string> words = emulator_prefix();
  const std::string file = words.empty() ? path : words[0];
  words.push_back(path);
  for (const char *const *a = args; *a; ++a) words.push_back(*a);

  int channel[2], out[2], err[2], report[2];
  if (pipe2(channel, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    set_failure("pipe", errno);
    return nullptr;
  }
  for (int *fd : {&channel[0], &channel[1], &report[0], &report[1]}) *fd = high(*fd);
  out[0] = out[1] = err[0] = err[1] = -1;
  if (!make_stream(&out[0], &out[1]) || !make_stream(&err[0], &err[1])) {
    set_failure("a file for the worker's output", errno);
    for (int fd : {channel[0], channel[1], report[0], report[1], out[0], out[1], err[0], err[1]})
      if (fd >= 0) close(fd);
    return nullptr;
  }
  for (int *fd : {&out[0], &out[1], &err[0], &err[1]}) *fd = high(*fd);
  const int null = high(open("/dev/null", O_RDONLY | O_CLOEXEC));

  // All the child needs is made before the fork: after it, only system calls.
  std::string setting = std::string(kVariable) + "=" + std::to_string(channel[1]);
  std::vector<char *> env;
  const size_t name_size = sizeof kVariable - 1;
  for (char **e = environ; *e; ++e)
    if (std::strncmp(*e, kVariable, name_size) != 0 || (*e)[name_size] != '=') env.push_back(*e);
  env.push_back(setting.data());
  env.push_back(nullptr);
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (null >= 0) dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    fcntl(channel[1], F_SETFD, 0);
    execve(file.c_str(), argv.data(), env.data());
    const int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  const int fork_error = errno;
  // Both sides set the group: kill(-pid) must find it however they are scheduled.
  if (pid > 0) setpgid(pid, pid);
  close(channel[1]);
  close(out[1]);
  close(err[1]);
  close(report[1]);
  if (null >= 0) close(null);
  int exec_error = 0;
  if (pid < 0) {
    exec_error = fork_error;
  } else {
    ssize_t n;
    while ((n = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof exec_error)) exec_error = 0;
  }
  close(report[0]);
  if (exec_error != 0) {
    if (pid > 0) waitpid(pid, nullptr, 0);
    close(channel[0]);
    close(out[0]);
    close(err[0]);
    set_failure(file.c_str(), exec_error);
    return nullptr;
  }
  fcntl(channel[0], F_SETFL, fcntl(channel[0], F_GETFL) | O_NONBLOCK);
  WorkerProcess *w = new WorkerProcess{};
  w->pid = pid;
  w->channel = channel[0];
  w->out = out[0];
  w->err = err[0];
  w->ending = {WorkerEnd::Running, 0};
  return w;
}

const char *start_error() { return failure; }

Receipt receive(Worker w, unsigned limit_ms) {
  const uint64_t deadline = limit_ms ? now_ms() + limit_ms : 0;
  for (;;) {
    const bool over = w->ending.how != WorkerEnd::Running;
    Receipt receipt;
    switch (channel::next(w->inbox, over, over ? file_size(w->out) : 0, w->ending, &receipt)) {
      case channel::Step::Deliver: return receipt;
      case channel::Step::Garbled:
        if (!over) finish(w, {WorkerEnd::Garbled, 0});
        return {Receipt::Ended, nullptr, 0, w->ending};
      case channel::Step::More: break;
    }
    const size_t before = w->inbox.pending.size();
    drain(&w->channel, &w->inbox.pending);
    if (w->inbox.pending.size() != before) continue;

    WorkerEnding ending;
    if (ended(w, &ending)) {
      finish(w, ending);
      continue;
    }
    int wait = kSliceMs;
    if (deadline) {
      const uint64_t now = now_ms();
      if (now >= deadline) {
        finish(w, {WorkerEnd::TimedOut, 0});
        continue;
      }
      if (deadline - now < static_cast<uint64_t>(wait)) wait = static_cast<int>(deadline - now);
    }
    pollfd fd{w->channel, POLLIN, 0};
    poll(&fd, w->channel >= 0 ? 1 : 0, wait);
  }
}

const WorkerStream &worker_output(Worker w) { return look(w->out, &w->output); }
const WorkerStream &worker_errors(Worker w) { return look(w->err, &w->errors); }

WorkerEnding stop_worker(Worker w) {
  if (w->ending.how == WorkerEnd::Running) {
    WorkerEnding ending;
    finish(w, ended(w, &ending) ? ending : WorkerEnding{WorkerEnd::Killed, 0});
  }
  const WorkerEnding ending = w->ending;
  close_fd(&w->out);
  close_fd(&w->err);
  delete w;
  return ending;
}

namespace {
// Set in the copy by fork itself, so that asking costs no system call.
volatile sig_atomic_t forked = 0;
void mark_forked() { forked = 1; }
}  // namespace

bool forked_copy() { return forked != 0; }

bool attach_worker() {
  const char *setting = std::getenv(kVariable);
  if (!setting) return false;
  char *end = nullptr;
  const long fd = std::strtol(setting, &end, 10);
  unsetenv(kVariable);
  if (end == setting || *end != '\0' || fd < 3 || fd > 0x7fffffff) return false;
  if (fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) != 0) return false;
  channel_fd = static_cast<int>(fd);
  pthread_atfork(nullptr, nullptr, mark_forked);
  output_fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
  reset_crash_handling();
  return true;
}

bool send_message(const void *data, uint32_t size) {
  if (channel_fd < 0) return false;
  char head[channel::kOneWrite];
  uint32_t with_head = 0;
  const size_t first = channel::head(head, data, size, file_size(output_fd), &with_head);
  const char *rest = static_cast<const char *>(data) + with_head;
  for (auto [p, n] : {std::pair<const char *, size_t>{head, first}, {rest, size_t{size - with_head}}}) {
    while (n > 0) {
      const ssize_t sent = write(channel_fd, p, n);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      p += sent;
      n -= static_cast<size_t>(sent);
    }
  }
  return true;
}

void reset_crash_handling() {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  // A supervisor that is gone shows as a failed send, not as a signal.
  signal(SIGPIPE, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace platform
