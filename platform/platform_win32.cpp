// The system layer on Windows: the ANSI API throughout, so that paths,
// arguments and texts stay bytes of the system's code page.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "foreign.h"
#include "platform.h"

namespace platform {
namespace {

HANDLE output = nullptr;
char load_failure[512] = "";

// Holds the arguments the command line is split into; never freed, as they
// live as long as the run.
char *argument_store = nullptr;

bool separates(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x01 && u <= 0x20;
}

// Copies the argument that starts at or after p into out, NUL-terminated, and
// returns where the search for the next one starts. Separators and empty
// quoted pairs before it are skipped; a quote opens a stretch that runs to
// the next quote, separators included, and the quotes are dropped.
const char *next_argument(const char *p, char *out) {
  for (;;) {
    while (separates(*p)) ++p;
    if (p[0] != '"' || p[1] != '"') break;
    p += 2;
  }
  while (*p != '\0' && !separates(*p)) {
    if (*p == '"') {
      ++p;
      while (*p != '\0' && *p != '"') *out++ = *p++;
      if (*p == '"') ++p;
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
  return p;
}

IoError from_system(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return {2, true};
    case ERROR_PATH_NOT_FOUND: return {3, true};
    case ERROR_TOO_MANY_OPEN_FILES: return {4, true};
    case ERROR_ACCESS_DENIED: return {5, true};
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return {101, true};
    case ERROR_INVALID_HANDLE: return {105, true};
    default: return {static_cast<int>(code), false};
  }
}

bool output_exists() { return output != nullptr && output != INVALID_HANDLE_VALUE; }

// The whole file path of a module (null: the program), in a buffer that the
// next call reuses.
const char *module_path(HMODULE module) {
  // Room for the longest path the system has, so that the name at its end
  // is never cut off.
  static char path[32768];
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  if (n >= sizeof path) n = sizeof path - 1;
  path[n] = '\0';
  return path;
}

// The file name of a module (null: the program) without its directory.
const char *module_name(HMODULE module) {
  const char *path = module_path(module);
  const char *base = path;
  for (const char *p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return base;
}

}  // namespace

CommandLine start(int, char **) {
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  // A handle of its own, which a library closing or replacing the standard
  // one leaves open.
  HANDLE copy = nullptr;
  if (output_exists() &&
      DuplicateHandle(GetCurrentProcess(), output, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    output = copy;

  CommandLine line{0, {"", "", "", ""}};
  const char *p = GetCommandLineA();
  // Each argument is at most as long as its stretch of the line, and a
  // separator or the end follows it: the line's size holds them all.
  const size_t size = std::strlen(p) + 1;
  argument_store = static_cast<char *>(HeapAlloc(GetProcessHeap(), 0, size));
  if (!argument_store) return line;
  char *out = argument_store;
  p = next_argument(p, out);  // the program
  while (line.count < 4) {
    p = next_argument(p, out);
    if (*out == '\0') break;
    line.arg[line.count++] = out;
    out += std::strlen(out) + 1;
  }
  return line;
}

char decimal_separator() {
  char setting[8];
  const int n = GetLocaleInfoA(GetSystemDefaultLCID(), LOCALE_SDECIMAL, setting, sizeof setting);
  return n == 2 ? setting[0] : '.';  // one character and its NUL
}

bool output_is_console() {
  DWORD mode;
  return output_exists() && GetConsoleMode(output, &mode) != 0;
}

void write_note(const char *text) {
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (errors == nullptr || errors == INVALID_HANDLE_VALUE) return;
  char line[1024];
  size_t n = std::strlen(text);
  if (n > sizeof line - 2) n = sizeof line - 2;
  std::memcpy(line, text, n);
  line[n++] = '\r';
  line[n++] = '\n';
  DWORD written = 0;
  WriteFile(errors, line, static_cast<DWORD>(n), &written, nullptr);
}

bool write_output(const char *data, size_t n, IoError *error) {
  if (!output_exists()) {
    *error = from_system(ERROR_INVALID_HANDLE);
    return false;
  }
  while (n > 0) {
    const DWORD chunk = n < 0x10000000 ? static_cast<DWORD>(n) : 0x10000000;
    DWORD written = 0;
    if (!WriteFile(output, data, chunk, &written, nullptr)) {
      *error = from_system(GetLastError());
      return false;
    }
    if (written == 0) {  // no progress: the device is full
      *error = from_system(ERROR_DISK_FULL);
      return false;
    }
    data += written;
    n -= written;
  }
  return true;
}

const char *program_name() { return module_name(nullptr); }

CodePlace describe(uintptr_t address) {
  // The region's allocation base is the module's handle, found without
  // asking the loader, whose lock a fault in a library's start-up code holds.
  MEMORY_BASIC_INFORMATION region;
  HMODULE module = nullptr;
  if (VirtualQuery(reinterpret_cast<const void *>(address), &region, sizeof region) == sizeof region &&
      region.Type == MEM_IMAGE)
    module = static_cast<HMODULE>(region.AllocationBase);
  const uintptr_t base = reinterpret_cast<uintptr_t>(module);
  return {module_name(module), static_cast<uint32_t>(address - base)};
}

bool in_module(uintptr_t address) {
  MEMORY_BASIC_INFORMATION region;
  return VirtualQuery(reinterpret_cast<const void *>(address), &region, sizeof region) == sizeof region &&
         region.Type == MEM_IMAGE;
}

void end_process(int code) {
  // Not ExitProcess: that would run every library's detach code, the faulty
  // one's included.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));
}

Library load_library(const char *path) {
  // The path is held in a buffer of 256 bytes: its first 255 are used.
  char name[256];
  size_t len = std::strlen(path);
  if (len > sizeof name - 1) len = sizeof name - 1;
  std::memcpy(name, path, len);
  name[len] = '\0';
  if (len == 0) {
    std::snprintf(load_failure, sizeof load_failure, "no path");
    return nullptr;
  }
  // A file that is not a library must fail the load, not stop the run with a
  // message box.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  const HMODULE library = LoadLibraryA(name);
  const DWORD code = GetLastError();
  SetErrorMode(previous);
  if (!library && describe_foreign(name, program_name(), load_failure, sizeof load_failure)) return nullptr;
  if (!library) {
    char message[400] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, message,
                             sizeof message, nullptr);
    while (n > 0 && (message[n - 1] == '\r' || message[n - 1] == '\n' || message[n - 1] == ' ' || message[n - 1] == '.'))
      message[--n] = '\0';
    for (char *p = message; *p; ++p)
      if (*p == '\r' || *p == '\n') *p = ' ';
    // The message's place for the file name is left empty by the system
    // ("Bad EXE format for %1"): the caller names the path.
    for (char *p; (p = std::strstr(message, "%1")) != nullptr;) std::memmove(p, p + 2, std::strlen(p + 2) + 1);
    n = static_cast<DWORD>(std::strlen(message));
    while (n > 0 && (message[n - 1] == ' ' || message[n - 1] == '.')) message[--n] = '\0';
    if (n > 4 && std::strcmp(message + n - 4, " for") == 0) message[n -= 4] = '\0';
    while (n > 0 && message[0] == ' ') std::memmove(message, message + 1, n--);
    if (n > 0) {
      std::snprintf(load_failure, sizeof load_failure, "%s (error %lu)", message, static_cast<unsigned long>(code));
    } else {
      std::snprintf(load_failure, sizeof load_failure, "error %lu", static_cast<unsigned long>(code));
    }
  }
  return reinterpret_cast<Library>(library);
}

const char *load_error() { return load_failure; }

Proc resolve(Library library, const char *name) {
  if (!library) return nullptr;
  return reinterpret_cast<Proc>(GetProcAddress(static_cast<HMODULE>(library), name));
}

const char *library_file(Library library) { return module_path(static_cast<HMODULE>(library)); }

void unload_library(Library library) {
  if (library) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace platform
