// The system layer on POSIX systems with glibc-style dynamic loading and
// locales.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <link.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "foreign.h"
#include "platform.h"

// Start of the program's image, defined by the linker.
extern "C" const char __executable_start[];

namespace platform {
namespace {

constexpr int kStdout = 1;

const char *argv0 = nullptr;
bool stdout_closed = false;
// Standard output as the program started with it, in a descriptor of its own
// that a library moving descriptor 1 does not move.
int output = kStdout;
char load_failure[512] = "";

void set_load_failure(const char *why) {
  std::strncpy(load_failure, why ? why : "", sizeof load_failure - 1);
  load_failure[sizeof load_failure - 1] = '\0';
  for (char *p = load_failure; *p; ++p)
    if (*p == '\n') *p = ' ';
}

const char *base_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

IoError from_errno(int error) {
  switch (error) {
    case ENOENT: return {2, true};
    case ENAMETOOLONG: return {3, true};
    case EMFILE:
    case ENFILE: return {4, true};
    case EACCES:
    case EPERM: return {5, true};
    case ENOSPC:
    case EDQUOT: return {101, true};
    case EBADF: return {105, true};
    default: return {error, false};
  }
}

// The loaded segments of a native ELF file lie within its size. Anything else
// (too short, not ELF, another class) dlopen rejects from the header alone.
bool segments_within(int fd, uint64_t size) {
  ElfW(Ehdr) header;
  if (pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return true;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return true;
  if (header.e_ident[EI_CLASS] != (__ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32)) return true;
  if (header.e_phentsize != sizeof(ElfW(Phdr))) return true;
  if (header.e_phoff > size || header.e_phnum * uint64_t{sizeof(ElfW(Phdr))} > size - header.e_phoff) return false;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    const off_t at = static_cast<off_t>(header.e_phoff + i * uint64_t{sizeof segment});
    if (pread(fd, &segment, sizeof segment, at) != static_cast<ssize_t>(sizeof segment)) return false;
    if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
      return false;
  }
  return true;
}

// dlopen maps a library's segments as its header describes them and touches
// them at once: a file cut short raises SIGBUS, and a FIFO blocks it. Only a
// regular file whose segments it holds is handed over; one cut short after
// this check, as dlopen opens it again by path, is left to the fault handler.
bool loadable(const char *path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    set_load_failure(std::strerror(errno));
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    set_load_failure("not a regular file");
  } else if (!segments_within(fd, static_cast<uint64_t>(st.st_size))) {
    set_load_failure("the file is cut short");
    ok = false;
  }
  close(fd);
  return ok;
}

Library open_library(const char *path) {
  if (!loadable(path)) return nullptr;
  Library library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library) return library;
  char foreign[200];
  if (describe_foreign(path, program_name(), foreign, sizeof foreign)) {
    set_load_failure(foreign);
    return nullptr;
  }
  // The caller names the path: the loader's "PATH: " before its reason would
  // name it twice.
  const char *why = dlerror();
  const size_t n = std::strlen(path);
  if (why && n > 0 && std::strncmp(why, path, n) == 0 && std::strncmp(why + n, ": ", 2) == 0) why += n + 2;
  set_load_failure(why);
  return nullptr;
}

}  // namespace

CommandLine start(int argc, char **argv) {
  // A reader that goes away must show as a failed write, not end the process.
  // By sigaction, which the fault handling binds anyway, not by signal.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  // Remember a closed standard output now: a descriptor opened later (the
  // library's file, while it loads) could otherwise take its number.
  const int copy = fcntl(kStdout, F_DUPFD_CLOEXEC, 3);
  stdout_closed = copy == -1 && errno == EBADF;
  if (copy != -1) output = copy;

  argv0 = argc > 0 ? argv[0] : nullptr;
  CommandLine line{0, {"", "", "", ""}};
  for (int i = 1; i < argc && line.count < 4 && argv[i][0] != '\0'; ++i) line.arg[line.count++] = argv[i];
  return line;
}

char decimal_separator() {
  // An empty name selects what LC_ALL, LC_NUMERIC or LANG name.
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (!numeric) return '.';
  const char *radix = nl_langinfo_l(RADIXCHAR, numeric);
  const char separator = radix && radix[0] != '\0' && radix[1] == '\0' ? radix[0] : '.';
  freelocale(numeric);
  return separator;
}

bool output_is_console() { return !stdout_closed && isatty(output) == 1; }

void write_note(const char *text) {
  char line[1024];
  size_t n = std::strlen(text);
  if (n > sizeof line - 1) n = sizeof line - 1;
  std::memcpy(line, text, n);
  line[n++] = '\n';
  for (size_t done = 0; done < n;) {
    const ssize_t written = write(2, line + done, n - done);
    if (written <= 0 && errno != EINTR) return;
    if (written > 0) done += static_cast<size_t>(written);
  }
}

bool write_output(const char *data, size_t n, IoError *error) {
  if (stdout_closed) {
    *error = from_errno(EBADF);
    return false;
  }
  while (n > 0) {
    const ssize_t written = write(output, data, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      *error = from_errno(errno);
      return false;
    }
    if (written == 0) {  // no progress: the device is full
      *error = from_errno(ENOSPC);
      return false;
    }
    data += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}

const char *program_name() {
  static char path[4096];
  const char *full = argv0 ? argv0 : "";
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n > 0 && static_cast<size_t>(n) < sizeof path) {
    path[n] = '\0';
    full = path;
  }
  return base_name(full);
}

CodePlace describe(uintptr_t address) {
  // dladdr takes only the loader's recursive lock: a fault inside the loader
  // (a library file cut short under dlopen) does not wait on itself here.
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(address), &info) == 0 || !info.dli_fbase)
    return {program_name(), static_cast<uint32_t>(address)};
  const uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  // The program by its file's own name, as every report gives it, not by the
  // name it was started under.
  const char *module = base == reinterpret_cast<uintptr_t>(__executable_start) || !info.dli_fname
                           ? program_name()
                           : base_name(info.dli_fname);
  return {module, static_cast<uint32_t>(address - base)};
}

bool in_module(uintptr_t address) {
  Dl_info info;
  return dladdr(reinterpret_cast<void *>(address), &info) != 0 && info.dli_fbase;
}

void end_process(int code) { _exit(code); }

Library load_library(const char *path) {
  if (path[0] == '\0') {
    set_load_failure("no path");
    return nullptr;
  }
  // dlopen would search the system's library path for a bare name; here a
  // bare name is a file in the current directory, as any other path.
  // Searched by hand: a call of strchr would cost the run its binding.
  for (const char *p = path; *p; ++p)
    if (*p == '/') return open_library(path);
  const size_t len = std::strlen(path);
  char *local = static_cast<char *>(std::malloc(len + 3));
  if (!local) {
    set_load_failure(std::strerror(ENOMEM));
    return nullptr;
  }
  std::memcpy(local, "./", 2);
  std::memcpy(local + 2, path, len + 1);
  Library library = open_library(local);
  std::free(local);
  return library;
}

const char *load_error() { return load_failure; }

Proc resolve(Library library, const char *name) {
  if (!library) return nullptr;
  return reinterpret_cast<Proc>(dlsym(library, name));
}

const char *library_file(Library library) {
  link_map *map = nullptr;
  if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return "";
  return map->l_name;
}

void unload_library(Library library) {
  if (library) dlclose(library);
}

}  // namespace platform
