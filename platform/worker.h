// Worker processes: a program started again to run code that may end, hang or crash its process, watched by the one that started it.
//
// The supervisor starts a worker, receives its messages over a channel of
// its own (not the worker's standard output), and learns how it ended. The
// worker's standard output and standard error go to files of their own,
// never to the supervisor's: what the code in the worker prints is reported
// as output, placed exactly among the messages, and never blocks it. The
// supervisor's time limits are its own: nothing the worker does to its
// signals or timers delays them, and the supervisor never loads the code
// the worker runs.
// Killing a worker kills what it started too (its process group on POSIX
// systems, its job on Windows).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class WorkerEnd : uint8_t {
  Running,    // it has not ended (yet)
  Exited,     // it ended itself; code is its exit status
  Signaled,   // a signal ended it (POSIX); code is the signal's number
  Exception,  // an exception nothing handled ended it (Windows); code is its status, 0xC0000005, 0xC00000FD, ...
  TimedOut,   // it was still running at the time limit, and was killed
  Garbled,    // it wrote to the channel what is no message, and was killed
  Killed,     // stop_worker ended it
};

struct WorkerEnding {
  WorkerEnd how;
  uint32_t code;  // Exited, Signaled, Exception; 0 otherwise
};

// What a worker wrote to one of its standard streams: the count of bytes
// and the first of them.
struct WorkerStream {
  uint64_t size;
  size_t head_size;
  char head[512];
};

struct WorkerProcess;
using Worker = WorkerProcess *;

// Starts program (null: this program's own file) with the arguments args,
// a list ended by a null pointer, the program's name not included. Its
// standard input is the null device; signals start with their default
// handling and none blocked. Null when it cannot be started: start_error()
// says why. On POSIX systems the supervisor must leave SIGCHLD at its
// default handling, so that a worker's end can be read.
Worker start_worker(const char *program, const char *const *args);
const char *start_error();

struct Receipt {
  enum Kind : uint8_t {
    Message,  // the next message: data and size, valid until the next call
    Output,   // the worker wrote to its standard output after the last message and before the next one
    Ended,    // it ended: ending; every message it sent before has been received
  } kind;
  const char *data;
  uint32_t size;
  WorkerEnding ending;
};

// Waits at most limit_ms milliseconds (0: no limit) for the next event of
// a worker. Output written through the standard output the worker started
// with (wherever the code in it moves its descriptor or handle later) is
// reported before the first message sent after it, or before the end. A
// worker still running at the limit is killed and ends as TimedOut. Once
// ended, a worker gives Ended to every call.
Receipt receive(Worker worker, unsigned limit_ms);

// What it and what it started wrote so far to its standard output and
// standard error.
const WorkerStream &worker_output(Worker worker);
const WorkerStream &worker_errors(Worker worker);

// Kills the worker if it is still running (it ends as Killed) and what it
// started, waits for it and releases it. Returns how it ended.
WorkerEnding stop_worker(Worker worker);

// In the worker. Takes the channel the supervisor passed and forgets where
// it came from, so that a program the worker starts does not take it for
// its own; false in a program that no start_worker started.
bool attach_worker();

// In the worker: whether this process is not the worker but a copy of it
// that code in it forked (fork, not a bare system call), and that returned
// from the call that forked it.
bool forked_copy();

// Sends one message of size bytes (at most 16 MiB; the supervisor takes a
// longer one for no message), whatever the code in the worker did to its
// standard output; false when the supervisor is gone or there is no
// channel. A message of up to 4084 bytes is written in one piece: one sent
// by a process the worker forked is never mixed into it.
bool send_message(const void *data, uint32_t size);

// Takes back what code loaded into the worker changed of how the process
// meets a signal or a crash: on POSIX systems every signal to its default
// handling (SIGPIPE ignored: a supervisor that is gone shows as a failed
// send) and none blocked in the calling thread, so that fault handlers are
// to be installed again after it; on Windows, the worker's own last-chance
// handling, which ends the process with the exception's status, without a
// crash dialog or a debugger's dump. attach_worker does this once.
void reset_crash_handling();

}  // namespace platform
