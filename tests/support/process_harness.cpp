// The process tests' harness: starting a program, reading what it wrote, and matching those bytes.
#include "process_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

// Starts a program as a child process, collects the bytes it writes and how it ended, and compares
// those bytes with expected text. A Program holds a path and the way to start it; run() turns it
// and a Launch into argument and environment arrays, opens the chosen sink, forks, drains the
// descriptors and reaps the child into an Outcome. The matchers then work on Outcome's strings,
// sharing placeholder_at() to find names in braces. System call failures are mostly recorded as
// test failures without stopping the run.
extern char **environ;

namespace harness {

namespace {

std::string temp_dir() {
  const char *tmp = getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// The words of a line separated by spaces, as a launcher setting gives them.
std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    const size_t j = line.find(' ', i);
    const size_t end = j == std::string::npos ? line.size() : j;
    // Two spaces in a row give end == i and add no word, so an empty setting yields an empty
    // vector, which Program takes as no launcher.
    if (end > i) out.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

// The locale is left out of a child's environment, so that Wine runs it in
// the one session of the test run's prefix unless the test names one.
bool is_locale_variable(const char *entry) {
  return std::strncmp(entry, "LC_", 3) == 0 || std::strncmp(entry, "LANG=", 5) == 0 ||
         std::strncmp(entry, "LANGUAGE=", 9) == 0;
}

bool is_windows_program(const std::string &path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

std::string windows_line(const std::string &program_path, const std::vector<std::string> &args) {
  std::string line = "\"" + windows_path(program_path) + "\"";
  for (const std::string &a : args) line += " " + windows_argument(a);
  return line;
}

// The file the exact launcher reads: the program's path, a line feed, and the
// command line. Removed by the destructor.
struct LineFile {
  std::string path;
  explicit LineFile(const std::string &text) {
    path = temp_dir() + "/fictdev_line_XXXXXX";
    // mkstemp writes the chosen name over the X's in place, so path holds the real file name from
    // here on.
    const int fd = mkstemp(path.data());
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      ADD_FAILURE() << "cannot write the command line to " << path;
    if (fd >= 0) close(fd);
  }
  ~LineFile() { unlink(path.c_str()); }
  LineFile(const LineFile &) = delete;
  LineFile &operator=(const LineFile &) = delete;
};

// Reads each descriptor to its end (or to EIO, once a terminal's other side
// is gone) and closes it.
void read_all(std::vector<std::pair<int, std::string *>> sources) {
  // Kept in the same order as sources, so index i names both a descriptor and the string its bytes
  // go to.
  std::vector<pollfd> fds;
  for (const auto &s : sources) fds.push_back({s.first, POLLIN, 0});
  for (size_t open = fds.size(); open > 0;) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      // A hangup or error is read as well: bytes may still be waiting behind it, and only read()
      // tells that the end has come.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[65536];
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sources[i].second->append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the slot can stay and the indexes still match.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Reached with open descriptors only when poll itself failed.
  for (const pollfd &p : fds)
    if (p.fd >= 0) close(p.fd);
}

}  // namespace

std::string setting(const char *variable, const char *built_in) {
  const char *value = std::getenv(variable);
  return value && *value ? value : built_in;
}

std::string base_name(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dir_name(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string windows_path(const std::string &path) {
  std::string w = !path.empty() && path[0] == '/' ? "Z:" : "";
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c == '/') {
      w += '\\';
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < path.size()) {
      // The two low bits of the lead byte and the six of the next make one byte: é is C3 A9, so
      // 0xC0 | 0x29 gives 0xE9. The ++i consumes the second byte.
      w += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(path[++i]) & 0x3F));
    } else if (path.compare(i, 3, "\xE2\x82\xAC") == 0) {
      w += '\x80';
      // Two of the three bytes of €; the loop's own step passes the third.
      i += 2;
    } else {
      w += path[i];
    }
  }
  return w;
}

std::string windows_argument(const std::string &arg) {
  bool plain = !arg.empty();
  // The cast keeps bytes from 0x80 up from counting as negative, so é alone doesn't force quotes;
  // space, tab and other control characters do.
  for (const char c : arg) plain = plain && static_cast<unsigned char>(c) > 0x20;
  if (arg.find('"') != std::string::npos) ADD_FAILURE() << "no quote can be passed inside an argument: " << arg;
  return plain ? arg : "\"" + arg + "\"";
}

Program Program::of_build(std::string path) {
  Program p;
  p.path_ = std::move(path);
  p.launcher_ = words(setting("FICTDEV_LAUNCHER", ""));
  p.exact_launcher_ = setting("FICTDEV_EXACT_LAUNCHER", "");
  p.windows_ = is_windows_program(p.path_);
  return p;
}

// The launcher stays empty and windows_ false whatever the file name, so run() executes the path
// itself.
Program Program::native(std::string path) {
  Program p;
  p.path_ = std::move(path);
  return p;
}

// The launchers and the Windows flag are carried over, not worked out again from the new name.
Program Program::at(std::string path) const {
  Program p = *this;
  p.path_ = std::move(path);
  return p;
}

exporttable::Machine Program::machine() const {
  const exporttable::Table table = exporttable::read(path_);
  if (!table.error.empty()) ADD_FAILURE() << "cannot tell the processor of " << path_ << ": " << table.error;
  return table.machine;
}

Outcome run(const Program &program, const Launch &launch) {
  std::vector<std::string> words;
  // Lives until run() returns, after the child has been waited for, so the launcher can still read
  // the file while it runs.
  std::unique_ptr<LineFile> line_file;
  if (program.windows_) {
    if (program.exact_launcher_.empty()) ADD_FAILURE() << "FICTDEV_EXACT_LAUNCHER is not set";
    line_file = std::make_unique<LineFile>(windows_path(program.path_) + "\n" +
                                           (launch.line ? *launch.line : windows_line(program.path_, launch.args)));
    words = program.launcher_;
    // The launcher's arguments end with the line file's name; the program's own arguments travel
    // only inside that file.
    words.insert(words.end(), {program.exact_launcher_, windows_path(line_file->path)});
  } else {
    words = program.launcher_;
    words.push_back(program.path_);
    words.insert(words.end(), launch.args.begin(), launch.args.end());
  }
  // These pointers refer to the strings in words, which must not change from here to execve. The
  // same holds for envp and env_words.
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_words;
  for (char **e = environ; *e; ++e)
    if (!is_locale_variable(*e)) env_words.push_back(*e);
  // Added after the filter, so a locale the test names gets through while the inherited ones are
  // dropped.
  env_words.insert(env_words.end(), launch.env.begin(), launch.env.end());
  std::vector<char *> envp;
  for (std::string &w : env_words) envp.push_back(w.data());
  envp.push_back(nullptr);

  int out_fd = -1;   // what becomes the child's standard output
  int read_fd = -1;  // where the parent reads it, when it does
  std::string file_path;
  switch (launch.sink) {
    case Sink::Pipe:
    case Sink::NoReader: {
      int fds[2];
      if (pipe(fds) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
      read_fd = fds[0];
      out_fd = fds[1];
      if (launch.sink == Sink::NoReader) {
        close(read_fd);  // no reader at all: every write fails
        read_fd = -1;
      }
      break;
    }
    case Sink::File: {
      file_path = temp_dir() + "/fictdev_out_XXXXXX";
      out_fd = mkstemp(file_path.data());
      if (out_fd < 0) ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
      break;
    }
    case Sink::DevFull: out_fd = open("/dev/full", O_WRONLY); break;
    // out_fd stays -1, which makes the child close descriptor 1.
    case Sink::Closed: break;
    case Sink::Terminal: {
      // The parent keeps the controlling side and the child gets the other as its output. O_NOCTTY
      // keeps either from becoming the test's controlling terminal.
      read_fd = posix_openpt(O_RDWR | O_NOCTTY);
      if (read_fd < 0 || grantpt(read_fd) != 0 || unlockpt(read_fd) != 0) ADD_FAILURE() << "no pseudo-terminal";
      out_fd = open(ptsname(read_fd), O_RDWR | O_NOCTTY);
      termios raw;
      tcgetattr(out_fd, &raw);
      cfmakeraw(&raw);  // bytes as written: no LF to CR LF
      tcsetattr(out_fd, TCSANOW, &raw);
      break;
    }
  }
  int err_fds[2] = {-1, -1};
  if (launch.capture_err && pipe(err_fds) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);

  const pid_t pid = fork();
  if (pid == 0) {
    // No second descriptor of the output may stay open: a process that
    // outlives the child (a Wine session's) would hold the pipe open with it.
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    if (null_fd > 1) close(null_fd);
    if (out_fd >= 0) {
      dup2(out_fd, 1);
      if (out_fd != 1) close(out_fd);
    } else {
      close(1);
    }
    if (read_fd >= 0) close(read_fd);
    if (err_fds[1] >= 0) {
      dup2(err_fds[1], 2);
      close(err_fds[0]);
      close(err_fds[1]);
    }
    // The child reports its own failures as exit codes: 126 when the directory can't be entered,
    // 127 when execve fails. _exit skips the exit handlers and buffered output copied from the
    // test process.
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
    // execve does not search PATH, so the first word, launcher or program, has to be a path.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent's copies of the write ends must go before reading, or read_all() would never see
  // the end of the output.
  if (out_fd >= 0) close(out_fd);
  if (err_fds[1] >= 0) close(err_fds[1]);

  Outcome outcome;
  std::vector<std::pair<int, std::string *>> sources;
  if (read_fd >= 0) sources.push_back({read_fd, &outcome.out});
  if (err_fds[0] >= 0) sources.push_back({err_fds[0], &outcome.err});
  // Drained before waitpid: a child that fills a pipe blocks until someone reads, and waiting for
  // it first would deadlock. Both outputs are polled together for the same reason.
  read_all(sources);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    outcome.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  // The file is read only once the child has ended, through a fresh descriptor that starts at
  // offset 0.
  if (launch.sink == Sink::File) {
    outcome.out = read_file(file_path);
    unlink(file_path.c_str());
  }
  return outcome;
}

// Meant for Launch::env, which run() appends after dropping the inherited locale.
std::vector<std::string> utf8_file_names(const Program &program) {
  return program.windows() ? std::vector<std::string>{"LC_ALL=C.UTF-8"} : std::vector<std::string>{};
}

TempDir::TempDir(const char *stem) {
  path = temp_dir() + "/" + stem + "_XXXXXX";
  if (!mkdtemp(path.data())) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
}

TempDir::~TempDir() {
  const std::string command = "rm -rf '" + path + "'";
  if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path;
}

bool copy_file(const std::string &from, const std::string &to) {
  const std::string command = "cp '" + from + "' '" + to + "'";
  return system(command.c_str()) == 0;
}

// False when the file can't be opened or the single write stores fewer bytes than given.
bool write_file(const std::string &path, const std::string &bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) close(fd);
  return written;
}

std::string read_file(const std::string &path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY);
  // A file that can't be opened gives the same empty string as an empty one.
  if (fd < 0) return bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(fd);
  return bytes;
}

std::string placeholder_at(const std::string &text, size_t at) {
  if (at >= text.size() || text[at] != '{') return "";
  size_t end = at + 1;
  while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_')) ++end;
  // Rejects "{}", a name cut off by the end of the text, and names with characters other than a to
  // z and underscore, such as "{A}"; callers then treat the brace as text.
  if (end == at + 1 || end >= text.size() || text[end] != '}') return "";
  return text.substr(at + 1, end - at - 1);
}

std::string expand(const std::string &text, const std::map<std::string, std::string> &values) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string name = placeholder_at(text, i);
    if (name.empty()) {
      out += text[i];
      continue;
    }
    const auto value = values.find(name);
    if (value == values.end()) {
      ADD_FAILURE() << "no value for {" << name << "} in: " << escaped(text);
    } else {
      out += value->second;
    }
    // Skips the name and one brace, the loop's step the other: 9 bytes for {program}. Inserted
    // values are not searched for placeholders.
    i += name.size() + 1;
  }
  return out;
}

std::string escaped(const std::string &s) {
  std::string e;
  for (const char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a literal \x41 in the output can't be mistaken for an
    // escaped byte.
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      e += c;
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", u);
      e += hex;
    }
  }
  // Applies to the escaped length: the result is 300 + 3 + 300 characters, and the cut may fall
  // inside an escape.
  if (e.size() > 600) e = e.substr(0, 300) + "..." + e.substr(e.size() - 300);
  return e;
}

// The raw bytes are compared; escaping and shortening affect only the message.
testing::AssertionResult same_output(const std::string &actual, const std::string &expected) {
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\n  output:   \"" << escaped(actual) << "\"\n  expected: \"" << escaped(expected)
                                     << "\"";
}

// Walks the pattern and the output side by side, i in actual and j in pattern. Plain bytes must be
// equal, a placeholder consumes what its kind allows, and the first mismatch ends the loop.
testing::AssertionResult same_fault_report(const std::string &actual, const std::string &kind,
                                           const std::string &module, const std::string &message) {
  const std::string pattern =
      "Exception " + kind + " dans le module " + module.substr(0, 63) + " \xE0 {place}.\n" + message + "\r\n";
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
  uint64_t place = 0, instruction = 0;
  bool same = true, shows_instruction = false;
  size_t i = 0, j = 0;
  while (same && j < pattern.size()) {
    const std::string field = placeholder_at(pattern, j);
    if (field.empty()) {
      same = i < actual.size() && actual[i++] == pattern[j++];
      continue;
    }
    j += field.size() + 2;
    if (field == "verb") {
      // The literal is split because the c of "criture" is a hexadecimal digit and would otherwise
      // join the \xC9 escape. The verbs take 7 and 8 bytes; 0 means neither matched.
      const size_t verb = actual.compare(i, 7, "Lecture") == 0 ? 7 : actual.compare(i, 8, "\xC9" "criture") == 0 ? 8 : 0;
      same = verb > 0;
      i += verb;
      continue;
    }
    if (field != "place" && field != "instruction" && field != "address")
      return testing::AssertionFailure() << "no such placeholder in a report: {" << field << "}";
    size_t digits = 0;
    uint64_t value = 0;
    while (digits < 16 && i + digits < actual.size() && digit(actual[i + digits]) >= 0)
      value = value << 4 | static_cast<unsigned>(digit(actual[i + digits++]));
    // Sixteen digits pass only for a value above 32 bits, so 0000000000401000 is refused where
    // 00401000 is accepted.
    same = field == "place" ? digits == 8 : (digits == 8 || (digits == 16 && value > 0xFFFFFFFFu));
    if (field == "place") place = value;
    if (field == "instruction") instruction = value, shows_instruction = true;
    i += digits;
  }
  // Output left over after the pattern is a mismatch too.
  same = same && i == actual.size();
  // With instruction 10001234 and place 00001234 the difference is 10000000, whose low 12 bits are
  // zero. A message without {instruction} has nothing to check.
  const bool aligned = !shows_instruction || ((instruction - place) & 0xFFF) == 0;
  if (same && aligned) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\n  output:   \"" << escaped(actual) << "\"\n  expected: \"" << escaped(pattern)
                                     << "\""
                                     << (same ? "  (the instruction's address minus the place is not on a page boundary)"
                                              : "");
}

std::string place_of(const std::string &out) {
  const size_t at = out.find(" \xE0 ");
  // Skips the three bytes " à " of the first match; the result is empty when there is none.
  return at == std::string::npos ? "" : out.substr(at + 3, 8);
}

}  // namespace harness
