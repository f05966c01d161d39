// The tracer's system layer on POSIX systems with glibc: clocks, thread ids, files, errno, starting a host and redirecting its loads through the loader's audit interface.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "trace.h"

namespace platform {
namespace trace {

uint64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

std::string utc_now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t;
  gmtime_r(&ts.tv_sec, &t);
  char b[96];
  std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, static_cast<long>(ts.tv_nsec / 1000));
  return b;
}

uint64_t process_id() { return static_cast<uint64_t>(getpid()); }
uint64_t thread_id() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

bool variable(const char *name, std::string *value) {
  const char *v = getenv(name);
  if (v) *value = v;
  return v != nullptr;
}
bool set_variable(const char *name, const char *value) { return setenv(name, value, 1) == 0; }

std::string module_file(const void *address) {
  // The file the kernel mapped: the loader's name for an object is the one it
  // was asked for, which an audit module may have sent to another file.
  std::string maps;
  if (read_file("/proc/self/maps", &maps)) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    for (size_t start = 0; start < maps.size();) {
      size_t end = maps.find('\n', start);
      if (end == std::string::npos) end = maps.size();
      const std::string line = maps.substr(start, end - start);
      start = end + 1;
      char *rest = nullptr;
      const uintptr_t low = std::strtoull(line.c_str(), &rest, 16);
      const uintptr_t high = *rest == '-' ? std::strtoull(rest + 1, nullptr, 16) : 0;
      const size_t path = line.find('/');
      if (at >= low && at < high && path != std::string::npos) return line.substr(path);
    }
  }
  Dl_info info;
  if (dladdr(address, &info) == 0 || !info.dli_fname) return "";
  return absolute(info.dli_fname);
}

std::string program_file() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n)) : "";
}

std::string folder_of(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string absolute(const std::string &path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

bool readable(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool read_file(const std::string &path, std::string *contents) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  contents->clear();
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) contents->append(buffer, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

bool same_file(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  if (sa.st_size != sb.st_size) return false;
  std::string ca, cb;
  return read_file(a, &ca) && read_file(b, &cb) && ca == cb;
}

Output open_output(const std::string &path) {
  if (path == "-") return 2;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? kNoOutput : fd;
}

bool write_all(Output out, const char *data, size_t n) {
  while (n > 0) {
    const ssize_t written = write(static_cast<int>(out), data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}

int64_t position(Output out) {
  if (out == 2 || out == kNoOutput) return -1;
  return static_cast<int64_t>(lseek(static_cast<int>(out), 0, SEEK_CUR));
}

bool cut_at(Output out, int64_t offset) {
  const int fd = static_cast<int>(out);
  return ftruncate(fd, static_cast<off_t>(offset)) == 0 && lseek(fd, static_cast<off_t>(offset), SEEK_SET) == offset;
}

ErrorState save_errors() { return {errno, 0}; }
void restore_errors(const ErrorState &state) { errno = state.error_number; }

int run(char *const *argv, std::string *why) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *why = std::strerror(errno);
    return 127;
  }
  const pid_t child = fork();
  if (child < 0) {
    *why = std::strerror(errno);
    return 127;
  }
  if (child == 0) {
    execvp(argv[0], argv);
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  const bool failed = read(report[0], &error, sizeof error) == static_cast<ssize_t>(sizeof error);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (failed) {
    *why = std::strerror(error);
    return 127;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

bool redirect_loads(const std::string &launcher_folder, const std::string &real_library, const std::string &proxy,
                    std::string *why) {
  const std::string audit = launcher_folder + "libfictrace-audit.so";
  if (!readable(audit)) {
    *why = "cannot read " + audit;
    return false;
  }
  // The audit module matches the host's loads against these two.
  set_variable("FICTRACE_REDIRECT_FROM", real_library.c_str());
  set_variable("FICTRACE_REDIRECT_TO", proxy.c_str());
  std::string previous;
  const std::string list = variable("LD_AUDIT", &previous) && !previous.empty() ? audit + ":" + previous : audit;
  set_variable("LD_AUDIT", list.c_str());
  return true;
}

Library load_real(const std::string &path) {
  // glibc matches a load against the names objects were loaded under as
  // strings: another spelling of the same path is a new name, and the file
  // is then matched by identity, which the proxy's is not.
  const size_t slash = path.rfind('/');
  const std::string spelled = slash == std::string::npos ? "././" + path : path.substr(0, slash + 1) + "./" +
                                                                               path.substr(slash + 1);
  return load_library(spelled.c_str());
}

const char *proxy_file_name() { return "libfictrace.so.1"; }

// No system of this file runs on a processor whose stack tells a convention.
int32_t stack_cleanup_at(uintptr_t) { return 0; }

}  // namespace trace
}  // namespace platform
