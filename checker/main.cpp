// fictcheck [--json] [--timeout SECONDS] LIBRARY
//
// Loads LIBRARY, checks each of the interface's 86 names against the rules
// every library of the interface keeps, and prints what it found. Exit code
// 0 when every present export conforms, 1 when one does not, 2 when the
// library cannot be loaded or the command line is wrong.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check.h"
#include "fault.h"
#include "platform.h"
#include "report.h"

namespace {

constexpr const char *kUsage = "usage: fictcheck [--json] [--timeout SECONDS] LIBRARY";

int refuse(const std::string &message) {
  std::fprintf(stderr, "fictcheck: %s\n", message.c_str());
  return 2;
}

// Once the library is loaded, or half loaded, the process ends without its
// clean-up code, which is no part of the check.
[[noreturn]] void finish(int code) {
  std::fflush(stderr);
  platform::end_process(code);
}

bool read_seconds(const char *text, unsigned *ms) {
  char *end = nullptr;
  const unsigned long s = std::strtoul(text, &end, 10);
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || s == 0 || s > 3600) return false;
  *ms = static_cast<unsigned>(s) * 1000;
  return true;
}

struct Loading {
  const char *path;
  platform::Library library;
};

void load(void *data) {
  Loading &l = *static_cast<Loading *>(data);
  l.library = platform::load_library(l.path);
}

}  // namespace

int main(int argc, char **argv) {
  platform::start(argc, argv);
  bool as_json = false;
  check::Options options;
  const char *path = nullptr;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_done && arg == "--json") {
      as_json = true;
    } else if (!options_done && arg == "--timeout") {
      if (++i == argc || !read_seconds(argv[i], &options.limit_ms))
        return refuse("--timeout takes a whole number of seconds from 1 to 3600");
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      std::printf("%s\n", kUsage);
      return 0;
    } else if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return refuse("unknown option " + arg + "; " + kUsage);
    } else if (path) {
      return refuse(std::string("one library at a time; ") + kUsage);
    } else {
      path = argv[i];
    }
  }
  if (!path) return refuse(std::string("no library named; ") + kUsage);

  Loading loading{path, nullptr};
  platform::Fault fault;
  switch (platform::run_guarded(load, &loading, options.limit_ms, &fault)) {
    case platform::Ending::Returned: break;
    case platform::Ending::Faulted: finish(refuse(std::string("cannot load ") + path + ": its start-up code faulted"));
    case platform::Ending::TimedOut:
      finish(refuse(std::string("cannot load ") + path + ": its start-up code did not return"));
  }
  if (!loading.library)
    finish(refuse(*path ? std::string("cannot load ") + path + ": " + platform::load_error()
                        : std::string("the library's path is empty")));

  const check::Report report = check::check_library(loading.library, path, options);
  const std::string out = as_json ? check::json(report) : check::table(report);
  platform::IoError error;
  if (!platform::write_output(out.data(), out.size(), &error)) finish(refuse("cannot write the report"));
  finish(report.conforms() ? 0 : 1);
}
