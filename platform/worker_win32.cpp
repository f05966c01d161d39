// Worker processes on Windows: CreateProcess with an inherited pipe and files, overlapped reads, a job object per worker.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line_win32.h"
#include "worker.h"
#include "worker_channel.h"

namespace platform {
namespace {

using channel::kVariable;

// The channel's reading end, read overlapped so that one wait covers it
// and the process.
struct Pipe {
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  bool reading = false;
  char chunk[4096];
};

}  // namespace

struct WorkerProcess {
  HANDLE process;
  HANDLE job;
  Pipe channel;
  HANDLE out;  // the files the worker's standard output and error write to
  HANDLE err;
  channel::Inbox inbox;
  WorkerStream output;
  WorkerStream errors;
  WorkerEnding ending;
};

namespace {


char failure[256] = "";
HANDLE channel_handle = nullptr;
HANDLE output_handle = nullptr;  // the worker's standard output as it started

void set_failure(const char *what, DWORD code) {
  std::snprintf(failure, sizeof failure, "%s: error %lu", what, static_cast<unsigned long>(code));
}

uint64_t file_size(HANDLE file) {
  LARGE_INTEGER size;
  return file && GetFileSizeEx(file, &size) && size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// The stream's size and first bytes as its file holds them now.
const WorkerStream &look(HANDLE file, WorkerStream *stream) {
  stream->size = file_size(file);
  OVERLAPPED at{};
  DWORD n = 0;
  if (!file || !ReadFile(file, stream->head, sizeof stream->head, &n, &at)) n = 0;
  stream->head_size = n;
  return *stream;
}

// A file of its own for a standard stream of the worker, removed once both
// ends are closed: the worker appends to it through a handle of its own,
// while this side reads it from the start. A file, unlike a pipe, never
// blocks a writer, and its size, read by the worker as it sends a message,
// places what was written among the messages.
bool make_stream(HANDLE *reader, HANDLE *writer) {
  char dir[MAX_PATH + 1], path[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof dir, dir);
  if (n == 0 || n > sizeof dir || !GetTempFileNameA(dir, "fdw", 0, path)) return false;
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  *writer = CreateFileA(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, share, &inherited,
                        OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  *reader = CreateFileA(path, GENERIC_READ | DELETE, share, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE,
                        nullptr);
  if (*reader == INVALID_HANDLE_VALUE) {
    *reader = nullptr;
    DeleteFileA(path);
  }
  if (*writer == INVALID_HANDLE_VALUE) *writer = nullptr;
  return *reader && *writer;
}

void close_pipe(Pipe *p) {
  if (p->handle == INVALID_HANDLE_VALUE) return;
  if (p->reading) {
    CancelIo(p->handle);
    DWORD n;
    GetOverlappedResult(p->handle, &p->overlapped, &n, TRUE);
  }
  CloseHandle(p->handle);
  CloseHandle(p->event);
  p->handle = INVALID_HANDLE_VALUE;
  p->event = nullptr;
  p->reading = false;
}

// Takes what the channel holds, waiting at most wait_ms for the first
// bytes; the channel is closed at its end.
void drain(WorkerProcess *w, DWORD wait_ms) {
  Pipe *p = &w->channel;
  while (p->handle != INVALID_HANDLE_VALUE) {
    if (!p->reading) {
      ResetEvent(p->event);
      p->overlapped = OVERLAPPED{};
      p->overlapped.hEvent = p->event;
      if (!ReadFile(p->handle, p->chunk, sizeof p->chunk, nullptr, &p->overlapped) &&
          GetLastError() != ERROR_IO_PENDING) {
        close_pipe(p);
        return;
      }
      p->reading = true;
    }
    if (WaitForSingleObject(p->event, wait_ms) != WAIT_OBJECT_0) return;
    DWORD n = 0;
    const BOOL done = GetOverlappedResult(p->handle, &p->overlapped, &n, FALSE);
    p->reading = false;
    if (!done) {
      close_pipe(p);
      return;
    }
    w->inbox.pending.append(p->chunk, n);
    wait_ms = 0;
  }
}

// A status of severity warning or error, the customer's included, is an
// exception's; exit codes such as -1 have the reserved bit set as well.
WorkerEnding decode(DWORD code) {
  const DWORD top = code >> 28;
  if ((top & 0x8) != 0 && (top & 0x1) == 0) return {WorkerEnd::Exception, code};
  return {WorkerEnd::Exited, code};
}

void finish(WorkerProcess *w, WorkerEnding ending) {
  w->ending = ending;
  TerminateJobObject(w->job, 1);
  WaitForSingleObject(w->process, INFINITE);
  // What it and its job sent before they ended is still in the pipe; a
  // process outside the job may hold its writing end, so the wait is bounded.
  drain(w, 1000);
  close_pipe(&w->channel);
}

// A pipe whose reading end this process keeps, overlapped, and whose
// writing end the worker inherits.
bool make_pipe(Pipe *p, HANDLE *writer) {
  static LONG serial = 0;
  char name[96];
  std::snprintf(name, sizeof name, "\\\\.\\pipe\\fictdev-worker-%lu-%ld", GetCurrentProcessId(),
                InterlockedIncrement(&serial));
  p->handle = CreateNamedPipeA(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr);
  if (p->handle == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  *writer = CreateFileA(name, GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  p->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return *writer != INVALID_HANDLE_VALUE && p->event != nullptr;
}

// This process's environment with the channel's handle in it.
std::string environment_with(HANDLE channel) {
  std::string block;
  char *all = GetEnvironmentStringsA();
  const size_t name_size = sizeof kVariable - 1;
  for (const char *e = all; e && *e; e += std::strlen(e) + 1)
    if (_strnicmp(e, kVariable, name_size) != 0 || e[name_size] != '=') block.append(e, std::strlen(e) + 1);
  if (all) FreeEnvironmentStringsA(all);
  char setting[64];
  std::snprintf(setting, sizeof setting, "%s=%llu", kVariable,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(channel)));
  block.append(setting, std::strlen(setting) + 1);
  block += '\0';
  return block;
}

LONG WINAPI last_chance(EXCEPTION_POINTERS *exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

Worker start_worker(const char *program, const char *const *args) {
  static char own[32768];
  if (!program) {
    const DWORD n = GetModuleFileNameA(nullptr, own, sizeof own);
    if (n == 0 || n >= sizeof own) {
      set_failure("the program's own file", GetLastError());
      return nullptr;
    }
    program = own;
  }
  // The program's name is read up to its closing quote, without escapes.
  std::string line = std::string("\"") + program + "\"";
  for (const char *const *a = args; *a; ++a) {
    line += ' ';
    append_quoted(&line, *a);
  }

  WorkerProcess *w = new WorkerProcess{};
  w->ending = {WorkerEnd::Running, 0};
  HANDLE channel = INVALID_HANDLE_VALUE, out = nullptr, err = nullptr;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE null = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                  0, nullptr);
  bool ok = make_pipe(&w->channel, &channel) && make_stream(&w->out, &out) && make_stream(&w->err, &err);
  DWORD error = ok ? 0 : GetLastError();

  PROCESS_INFORMATION info{};
  if (ok) {
    w->job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (w->job) SetInformationJobObject(w->job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    std::string env = environment_with(channel);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null;
    startup.hStdOutput = out;
    startup.hStdError = err;
    ok = w->job && CreateProcessA(program, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, env.data(),
                                  nullptr, &startup, &info);
    if (!ok) error = GetLastError();
  }
  if (ok && !AssignProcessToJobObject(w->job, info.hProcess)) {
    error = GetLastError();
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    ok = false;
  }
  if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
  for (HANDLE h : {channel, out, err})
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) {
    set_failure(program, error);
    close_pipe(&w->channel);
    for (HANDLE h : {w->out, w->err, w->job})
      if (h) CloseHandle(h);
    delete w;
    return nullptr;
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  w->process = info.hProcess;
  return w;
}

const char *start_error() { return failure; }

Receipt receive(Worker w, unsigned limit_ms) {
  const ULONGLONG deadline = limit_ms ? GetTickCount64() + limit_ms : 0;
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
    drain(w, 0);
    if (w->inbox.pending.size() != before) continue;

    if (WaitForSingleObject(w->process, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(w->process, &code);
      finish(w, decode(code));
      continue;
    }
    DWORD wait = INFINITE;
    if (deadline) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) {
        finish(w, {WorkerEnd::TimedOut, 0});
        continue;
      }
      wait = static_cast<DWORD>(deadline - now);
    }
    HANDLE waits[2];
    DWORD n = 0;
    if (w->channel.handle != INVALID_HANDLE_VALUE) waits[n++] = w->channel.event;
    waits[n++] = w->process;
    WaitForMultipleObjects(n, waits, FALSE, wait);
  }
}

const WorkerStream &worker_output(Worker w) { return look(w->out, &w->output); }
const WorkerStream &worker_errors(Worker w) { return look(w->err, &w->errors); }

WorkerEnding stop_worker(Worker w) {
  if (w->ending.how == WorkerEnd::Running) {
    DWORD code = 0;
    const bool over = WaitForSingleObject(w->process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(w->process, &code);
    finish(w, over ? decode(code) : WorkerEnding{WorkerEnd::Killed, 0});
  }
  const WorkerEnding ending = w->ending;
  for (HANDLE h : {w->process, w->job, w->out, w->err}) CloseHandle(h);
  delete w;
  return ending;
}

// Windows has no fork.
bool forked_copy() { return false; }

bool attach_worker() {
  char setting[64];
  const DWORD n = GetEnvironmentVariableA(kVariable, setting, sizeof setting);
  if (n == 0 || n >= sizeof setting) return false;
  SetEnvironmentVariableA(kVariable, nullptr);
  char *end = nullptr;
  const unsigned long long value = std::strtoull(setting, &end, 10);
  if (end == setting || *end != '\0' || value == 0) return false;
  const HANDLE channel = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
  // Not passed on to what the worker starts.
  if (!SetHandleInformation(channel, HANDLE_FLAG_INHERIT, 0)) return false;
  channel_handle = channel;
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &output_handle, 0,
                       FALSE, DUPLICATE_SAME_ACCESS))
    output_handle = nullptr;
  reset_crash_handling();
  return true;
}

bool send_message(const void *data, uint32_t size) {
  if (!channel_handle) return false;
  char head[channel::kOneWrite];
  uint32_t with_head = 0;
  const size_t first = channel::head(head, data, size, file_size(output_handle), &with_head);
  const char *parts[2] = {head, static_cast<const char *>(data) + with_head};
  DWORD sizes[2] = {static_cast<DWORD>(first), size - with_head};
  for (int i = 0; i < 2; ++i) {
    while (sizes[i] > 0) {
      DWORD sent = 0;
      if (!WriteFile(channel_handle, parts[i], sizes[i], &sent, nullptr) || sent == 0) return false;
      parts[i] += sent;
      sizes[i] -= sent;
    }
  }
  return true;
}

void reset_crash_handling() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(last_chance);
}

}  // namespace platform
