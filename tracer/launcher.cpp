// fictrace [-o FILE] [-f text|json|chrome] [--filter P] [--line] --library REAL -- HOST [ARGS...]: runs the host with its calls into REAL traced, and exits as the host did.
#include <cstring>
#include <string>

#include "trace.h"

namespace {

namespace sys = platform::trace;

#ifdef FICTRACE_PRIVATE_DIR
const char kPrivateFolder[] = FICTRACE_PRIVATE_DIR;
#else
const char kPrivateFolder[] = "";
#endif

const char kUsage[] =
    "usage: fictrace [-o FILE] [-f text|json|chrome] [--filter PATTERNS] [--line] --library REAL -- HOST [ARGS...]\n";

struct Options {
  std::string output, format, filter, library;
  bool line = false;
  char **host = nullptr;
};

// The options, or false with *error saying what is wrong.
bool parse(int argc, char **argv, Options *o, std::string *error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      if (i + 1 < argc) o->host = argv + i + 1;
      break;
    }
    std::string *value = a == "-o" ? &o->output : a == "-f" ? &o->format : a == "--filter" ? &o->filter
                       : a == "--library" ? &o->library : nullptr;
    if (a == "--line") {
      o->line = true;
    } else if (value && i + 1 < argc) {
      *value = argv[++i];
    } else {
      *error = value ? a + " needs a value" : "unknown option " + a;
      return false;
    }
  }
  if (!o->format.empty() && o->format != "text" && o->format != "json" && o->format != "chrome") {
    *error = "unknown format " + o->format;
  } else if (o->library.empty()) {
    *error = "no --library";
  } else if (!o->host) {
    *error = "no host program after --";
  }
  return error->empty();
}

int fail(const std::string &why, bool usage) {
  const std::string text = "fictrace: " + why + "\n" + (usage ? kUsage : "");
  sys::write_all(sys::open_output("-"), text.data(), text.size());
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  std::string error;
  if (!parse(argc, argv, &o, &error)) return fail(error, true);
  const std::string library = sys::readable(o.library) ? sys::absolute(o.library) : o.library;
  sys::set_variable("FICTRACE_LIBRARY", library.c_str());
  if (!o.output.empty()) sys::set_variable("FICTRACE_OUTPUT", sys::absolute(o.output).c_str());
  if (!o.format.empty()) sys::set_variable("FICTRACE_FORMAT", o.format.c_str());
  if (!o.filter.empty()) sys::set_variable("FICTRACE_FILTER", o.filter.c_str());
  if (o.line) sys::set_variable("FICTRACE_FLUSH", "line");
  // The proxy beside the launcher, as in the build tree, or in its installed folder.
  std::string folder = sys::folder_of(sys::program_file());
  if (!sys::readable(folder + sys::proxy_file_name())) folder += kPrivateFolder;
  if (!sys::redirect_loads(folder, library, folder + sys::proxy_file_name(), &error)) return fail(error, false);
  const int code = sys::run(o.host, &error);
  if (!error.empty()) fail("cannot run " + std::string(o.host[0]) + ": " + error, false);
  return code;
}
