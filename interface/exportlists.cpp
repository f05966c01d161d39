// Prints a library's export lists from the interface table, as they are checked in.
//
//   exportlists FORM LIBRARY NAMES
//
// FORM is def (the DLL's module-definition file), import-def (the decorated
// list behind the hosts' import library on 32-bit Windows), map (the version
// script) or symbols (the Debian symbols file). LIBRARY is the library's base
// name (fictdev: fictdev.dll, libfictdev.so.1); NAMES is fictdev, the 80 names
// fictdev offers, or interface, all 86. Exits with 2 on a wrong command line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interface/interface.h"

namespace {

// The version that brought every name of the interface.
constexpr const char *kFirstVersion = "1.0.0";
constexpr const char *kSoVersion = "1";

// "name@bytes" for a stdcall export, as a 32-bit x86 compiler names it.
std::string decorated(const iface::Entry &e) {
  if (e.convention == iface::Convention::Cdecl) return e.name;
  return std::string(e.name) + "@" + std::to_string(iface::stack_bytes(e));
}

bool before(const iface::Entry *a, const iface::Entry *b) { return std::strcmp(a->name, b->name) < 0; }

// The DLL's ordinals follow the alphabet.
std::string def(const std::string &library, const std::vector<const iface::Entry *> &entries) {
  std::vector<const iface::Entry *> sorted = entries;
  std::sort(sorted.begin(), sorted.end(), before);
  const std::string count = std::to_string(sorted.size());
  std::string out = "; Export table of " + library + ".dll: the " + count +
                    " names, undecorated, in alphabetical\n"
                    "; order with ordinals 1 to " + count + ". Inside the objects a stdcall function is\n"
                    "; name@bytes; \"name = name@bytes\" exports it under the bare name alone.\n"
                    "LIBRARY \"" + library + ".dll\"\nEXPORTS\n";
  for (size_t i = 0; i < sorted.size(); ++i) {
    const iface::Entry &e = *sorted[i];
    out += std::string("    ") + e.name;
    if (e.convention == iface::Convention::Stdcall) out += " = " + decorated(e);
    out += " @" + std::to_string(i + 1) + "\n";
  }
  return out;
}

// In the table's order, which is the header's.
std::string import_def(const std::string &library, const std::vector<const iface::Entry *> &entries) {
  std::string out = "LIBRARY " + library + ".dll\nEXPORTS\n";
  for (const iface::Entry *e : entries) out += "  " + decorated(*e) + "\n";
  return out;
}

std::string map(const std::string &, const std::vector<const iface::Entry *> &entries) {
  std::vector<const iface::Entry *> sorted = entries;
  std::sort(sorted.begin(), sorted.end(), before);
  std::string out = "/* The library exports exactly these names; everything else stays local. */\n{\n  global:\n";
  for (const iface::Entry *e : sorted) out += std::string("    ") + e->name + ";\n";
  return out + "  local:\n    *;\n};\n";
}

std::string symbols(const std::string &library, const std::vector<const iface::Entry *> &entries) {
  std::vector<const iface::Entry *> sorted = entries;
  std::sort(sorted.begin(), sorted.end(), before);
  const std::string lib = "lib" + library;
  std::string out = lib + ".so." + kSoVersion + " " + lib + kSoVersion + " #MINVER#\n" +
                    "* Build-Depends-Package: " + lib + "-dev\n";
  for (const iface::Entry *e : sorted) out += std::string(" ") + e->name + "@Base " + kFirstVersion + "\n";
  return out;
}

struct Form {
  const char *name;
  std::string (*print)(const std::string &library, const std::vector<const iface::Entry *> &entries);
};

constexpr Form kForms[] = {{"def", def}, {"import-def", import_def}, {"map", map}, {"symbols", symbols}};

}  // namespace

int main(int argc, char **argv) {
  const Form *form = nullptr;
  for (const Form &f : kForms)
    if (argc == 4 && std::strcmp(argv[1], f.name) == 0) form = &f;
  const bool all = argc == 4 && std::strcmp(argv[3], "interface") == 0;
  if (!form || (!all && std::strcmp(argv[3], "fictdev") != 0) || argv[2][0] == '\0') {
    std::fputs("usage: exportlists def|import-def|map|symbols LIBRARY fictdev|interface\n", stderr);
    return 2;
  }
  std::vector<const iface::Entry *> entries;
  for (const iface::Entry &e : iface::kEntries)
    if (all || e.in_fictdev) entries.push_back(&e);
  const std::string out = form->print(argv[2], entries);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
