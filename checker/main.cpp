// fictcheck [--json] [--timeout SECONDS] [--require NAMES] LIBRARY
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
#include "interface/interface.h"
#include "platform.h"
#include "report.h"
#include "supervise.h"

namespace {

// Reads the command line, then takes one of two roles. For a user, main hands the path and options
// to check::supervise, prints the report that it fills as a table or JSON, and turns the verdict
// into the exit code. A process started with the worker option goes through the same argument loop
// but ends in check::work. The parsing helpers write through pointers and return false for a bad
// value or an argument that is not theirs.
constexpr const char *kUsage = "usage: fictcheck [--json] [--timeout SECONDS] LIBRARY";

constexpr const char *kOptions =
    "Checks a library of the fictdev interface against the rules every such library keeps.\n"
    "\n"
    "  --json                  print the report as JSON instead of a table\n"
    "  --timeout SECONDS       the time limit for loading, each look-up and each call,\n"
    "  --timeout=SECONDS         1 to 3600 (5 when absent)\n"
    "  --require all|fictdev|NAME,...\n"
    "                          an absent name among these is a finding: all 86 names,\n"
    "                            the 80 of fictdev, or the names given\n"
    "  --version               print the version and exit\n"
    "  --help, -h              print this text and exit\n"
    "  --                      the next argument is the library\n"
    "\n"
    "Exit status: 0 when every present export conforms, 1 when one does not (or a\n"
    "required name is absent), 2 for a wrong command line or a library not loaded.\n";

int refuse(const std::string &message) {
  std::fprintf(stderr, "fictcheck: %s\n", message.c_str());
  return 2;
}

bool read_seconds(const char *text, unsigned *ms) {
  char *end = nullptr;
  const unsigned long s = std::strtoul(text, &end, 10);
  // strtoul would skip leading spaces and accept a sign, so the first character must be a digit.
  // An overflowing number comes back as the largest unsigned long and fails the upper bound. That
  // bound also keeps the product at 3600 * 1000 = 3600000, which fits an unsigned.
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || s == 0 || s > 3600) return false;
  *ms = static_cast<unsigned>(s) * 1000;
  return true;
}

// all, fictdev, or names of the interface separated by commas.
bool read_required(const std::string &text, bool *required) {
  if (text == "all" || text == "fictdev") {
    // Flags are only ever switched on, so a second --require adds to the first: fictdev after all
    // leaves every name required.
    for (size_t i = 0; i < iface::kEntryCount; ++i)
      required[i] = required[i] || text == "all" || iface::kEntries[i].in_fictdev;
    return true;
  }
  // Each turn takes the piece up to the next comma: "a,b" gives a, then b from index 2. An empty
  // piece, as after a trailing comma, refuses the whole list; flags already set stay set, but main
  // exits then.
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t i = iface::index_of(name.c_str());
    if (name.empty() || i == iface::kEntryCount) return false;
    required[i] = true;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// "--name=value" gives value; "--name" takes the next argument.
bool option_value(const std::string &arg, const char *name, int argc, char **argv, int *i, std::string *value) {
  const std::string n = name;
  // The equals sign is part of the comparison, so a longer name that merely begins with this one
  // does not match.
  if (arg.compare(0, n.size() + 1, n + "=") == 0) {
    *value = arg.substr(n.size() + 1);
    return true;
  }
  // Only this form moves *i, which makes main's loop skip the value. When the option comes last,
  // the index test keeps argv[argc], a null pointer, out of the string.
  if (arg != n) return false;
  *value = ++*i < argc ? argv[*i] : "";
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  platform::start(argc, argv);
  bool as_json = false;
  check::Options options;
  const char *path = nullptr;
  bool options_done = false;
  bool worker = false;
  std::string state;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    // The supervisor's worker_args builds a command line of this option, the timeout, any required
    // names, -- and the path, so a change to how this loop reads those changes what workers
    // receive.
    if (!options_done && option_value(arg, check::kWorkerOption, argc, argv, &i, &state)) {
      worker = true;
    } else if (!options_done && arg == "--json") {
      as_json = true;
    } else if (!options_done && option_value(arg, "--timeout", argc, argv, &i, &value)) {
      if (!read_seconds(value.c_str(), &options.limit_ms))
        return refuse("--timeout takes a whole number of seconds from 1 to 3600");
    } else if (!options_done && option_value(arg, "--require", argc, argv, &i, &value)) {
      if (!read_required(value, options.required))
        return refuse("--require takes all, fictdev or names of the interface separated by commas");
    } else if (!options_done && arg == "--version") {
      std::printf("fictcheck %s\n", FICTCHECK_VERSION);
      return 0;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      std::printf("%s\n\n%s", kUsage, kOptions);
      return 0;
    } else if (!options_done && arg == "--") {
      // Every later argument is a path, even one that starts with a dash; worker_args relies on
      // this when it passes the path on.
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

  // work ends the process on each of its paths, so a worker never reaches supervise below and
  // starts no workers of its own.
  if (worker) check::work(path, options, state);

  check::Report report;
  std::string reason;
  if (!check::supervise(path, options, &report, &reason)) return refuse(reason);
  const std::string out = as_json ? check::json(report) : check::table(report);
  platform::IoError error;
  // A report that could not be written gives 2, not the verdict's 0 or 1.
  if (!platform::write_output(out.data(), out.size(), &error)) return refuse("cannot write the report");
  return report.conforms() ? 0 : 1;
}
