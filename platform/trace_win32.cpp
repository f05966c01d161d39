// The tracer's system layer on Windows: clocks, thread ids, files, errno and the last error, and starting a host, through the ANSI API.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command_line_win32.h"
#include "trace.h"

namespace platform {
namespace trace {

uint64_t monotonic_ns() {
  static const uint64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<uint64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
  return ticks / frequency * 1000000000u + ticks % frequency * 1000000000u / frequency;
}

std::string utc_now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  SYSTEMTIME t;
  FileTimeToSystemTime(&ft, &t);
  const uint64_t units = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  char b[40];
  std::snprintf(b, sizeof b, "%04u-%02u-%02uT%02u:%02u:%02u.%06uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, static_cast<unsigned>(units / 10 % 1000000));
  return b;
}

uint64_t process_id() { return GetCurrentProcessId(); }
uint64_t thread_id() { return GetCurrentThreadId(); }

bool variable(const char *name, std::string *value) {
  char small[512];
  DWORD n = GetEnvironmentVariableA(name, small, sizeof small);
  if (n == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND ? (value->clear(), true) : false;
  if (n < sizeof small) {
    value->assign(small, n);
    return true;
  }
  std::string big(n, '\0');
  n = GetEnvironmentVariableA(name, &big[0], n);
  big.resize(n);
  *value = big;
  return true;
}

bool set_variable(const char *name, const char *value) { return SetEnvironmentVariableA(name, value) != 0; }

std::string module_file(const void *address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &module))
    return "";
  char path[32768];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  if (n >= sizeof path) n = sizeof path - 1;
  return std::string(path, n);
}

std::string program_file() {
  char path[32768];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n >= sizeof path) n = sizeof path - 1;
  return std::string(path, n);
}

std::string folder_of(const std::string &path) {
  const size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? "" : path.substr(0, at + 1);
}

std::string absolute(const std::string &path) {
  char full[32768];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

bool readable(const std::string &path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

HANDLE open_reading(const std::string &path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool read_file(const std::string &path, std::string *contents) {
  const HANDLE file = open_reading(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  contents->clear();
  char buffer[65536];
  DWORD n = 0;
  bool ok;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &n, nullptr) != 0) && n > 0) contents->append(buffer, n);
  CloseHandle(file);
  return ok;
}

bool same_file(const std::string &a, const std::string &b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  const HANDLE fa = open_reading(a), fb = open_reading(b);
  const bool known = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE &&
                     GetFileInformationByHandle(fa, &ia) && GetFileInformationByHandle(fb, &ib);
  if (fa != INVALID_HANDLE_VALUE) CloseHandle(fa);
  if (fb != INVALID_HANDLE_VALUE) CloseHandle(fb);
  if (!known) return false;
  if (ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
      ia.nFileIndexLow == ib.nFileIndexLow)
    return true;
  if (ia.nFileSizeHigh != ib.nFileSizeHigh || ia.nFileSizeLow != ib.nFileSizeLow) return false;
  std::string ca, cb;
  return read_file(a, &ca) && read_file(b, &cb) && ca == cb;
}

Output open_output(const std::string &path) {
  HANDLE h = path == "-" ? GetStdHandle(STD_ERROR_HANDLE)
                         : CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE || h == nullptr ? kNoOutput : reinterpret_cast<Output>(h);
}

bool write_all(Output out, const char *data, size_t n) {
  while (n > 0) {
    const DWORD chunk = n < 0x10000000 ? static_cast<DWORD>(n) : 0x10000000;
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(out), data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    n -= written;
  }
  return true;
}

int64_t position(Output out) {
  const HANDLE h = reinterpret_cast<HANDLE>(out);
  LARGE_INTEGER at{};
  if (out == kNoOutput || h == GetStdHandle(STD_ERROR_HANDLE) || GetFileType(h) != FILE_TYPE_DISK) return -1;
  return SetFilePointerEx(h, LARGE_INTEGER{}, &at, FILE_CURRENT) ? at.QuadPart : -1;
}

bool cut_at(Output out, int64_t offset) {
  const HANDLE h = reinterpret_cast<HANDLE>(out);
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

ErrorState save_errors() { return {errno, GetLastError()}; }
void restore_errors(const ErrorState &state) {
  errno = state.error_number;
  SetLastError(state.last_error);
}

int run(char *const *argv, std::string *why) {
  std::string line;
  for (char *const *a = argv; *a; ++a) {
    if (a != argv) line += ' ';
    append_quoted(&line, *a);
  }
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    char b[40];
    std::snprintf(b, sizeof b, "error %lu", static_cast<unsigned long>(GetLastError()));
    *why = b;
    return 127;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

bool redirect_loads(const std::string &, const std::string &, const std::string &, std::string *) { return true; }

Library load_real(const std::string &path) { return load_library(path.c_str()); }

const char *proxy_file_name() { return "fictrace.dll"; }

int32_t stack_cleanup_at(uintptr_t return_address) {
#if defined(__i386__)
  // 83 C4 ib: add esp, imm8; 81 C4 id: add esp, imm32; EC in place of C4: sub.
  const unsigned char *code = reinterpret_cast<const unsigned char *>(return_address);
  MEMORY_BASIC_INFORMATION m;
  if (!VirtualQuery(code, &m, sizeof m) || m.State != MEM_COMMIT || (m.Protect & (PAGE_GUARD | PAGE_NOACCESS)) ||
      !(m.Protect & (PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY | PAGE_READONLY |
                     PAGE_READWRITE | PAGE_WRITECOPY)))
    return 0;
  const size_t left = static_cast<size_t>(static_cast<const unsigned char *>(m.BaseAddress) + m.RegionSize - code);
  if (left < 3 || (code[1] != 0xC4 && code[1] != 0xEC)) return 0;
  int32_t n = 0;
  if (code[0] == 0x83) {
    n = static_cast<signed char>(code[2]);
  } else if (code[0] == 0x81 && left >= 6) {
    std::memcpy(&n, code + 2, 4);
  } else {
    return 0;
  }
  return code[1] == 0xC4 ? n : -n;
#else
  (void)return_address;
  return 0;
#endif
}

}  // namespace trace
}  // namespace platform
