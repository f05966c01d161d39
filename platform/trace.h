// What the tracing library and its launcher need from the system beyond platform.h: clocks, thread ids, files, the error state and starting a host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform.h"

namespace platform {
namespace trace {

// Nanoseconds of a clock that never goes back.
uint64_t monotonic_ns();
// The wall clock now, as ISO-8601 UTC with microseconds: 2026-12-25T04:05:06.123456Z.
std::string utc_now();
uint64_t process_id();
uint64_t thread_id();

// The variable's value; false when it is not set.
bool variable(const char *name, std::string *value);
bool set_variable(const char *name, const char *value);

// The whole path of the library (or program) whose image holds the address.
std::string module_file(const void *address);
// The running program's whole path.
std::string program_file();
// The folder part of a path, with its separator; empty for a bare name.
std::string folder_of(const std::string &path);
std::string absolute(const std::string &path);
// Whether the file exists and can be read.
bool readable(const std::string &path);
// Two paths naming one file: the same file by identity (a link included), or
// two files of the same bytes (a copy).
bool same_file(const std::string &a, const std::string &b);
bool read_file(const std::string &path, std::string *contents);

// An output for the trace: standard error for "-", else the file, made empty.
using Output = intptr_t;
constexpr Output kNoOutput = -1;
Output open_output(const std::string &path);
bool write_all(Output out, const char *data, size_t n);
// Where the next write to a file output goes; -1 for standard error, or
// where it cannot be told.
int64_t position(Output out);
// Cuts a file output at offset and writes on from there; false where it cannot.
bool cut_at(Output out, int64_t offset);

// errno and, on Windows, the thread's last error, kept across the tracer's
// own work so that the host reads what the real library left.
struct ErrorState {
  int error_number;
  unsigned long last_error;
};
ErrorState save_errors();
void restore_errors(const ErrorState &state);

// Runs the program with its arguments and waits for it: its exit code, or
// 128 + the signal's number when a signal ended it; 127 with *why set when
// it cannot be started.
int run(char *const *argv, std::string *why);

// Makes the host's loads of real_library (by path or by name) load proxy
// instead, leaving the proxy's own load alone, through the programs beside
// the launcher; false with *why set where that cannot be done. A system
// without such redirection returns true and does nothing.
bool redirect_loads(const std::string &launcher_folder, const std::string &real_library, const std::string &proxy,
                    std::string *why);

// Loads the real library for the proxy. A host's load redirected to the
// proxy leaves the proxy known to the loader under the real library's path:
// this load must not be answered with the proxy.
Library load_real(const std::string &path);

// The proxy's file name on this system.
const char *proxy_file_name();

// Where a host's call of a proxy export came from, where the stack tells a
// convention (32-bit x86): the address the export returns to and the stack
// pointer at its entry. FICTPLATFORM_CALL_SITE() is written in the export's
// own body, whose frame it reads; elsewhere it is not defined.
struct CallSite {
  uintptr_t return_address;
  uintptr_t entry_stack;
};
#if defined(__i386__)
#  define FICTPLATFORM_CALL_SITE()                                                      \
    (::platform::trace::CallSite{reinterpret_cast<uintptr_t>(__builtin_return_address(0)), \
                                 reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) + 4})
#endif

// What the caller's code does to the stack pointer right after the call that
// returns to return_address: N for `add esp, N` (it removes N bytes of
// arguments itself), -N for `sub esp, N` (it puts back N bytes that it
// expected the callee to remove), 0 for anything else or code that cannot be
// read.
int32_t stack_cleanup_at(uintptr_t return_address);

}  // namespace trace
}  // namespace platform
