// The conformance check of a library of the interface: every one of the 86
// names looked up, every export found called with probes that tell its
// parameters apart, and its results held against the other families of its
// operation, the interface's rounding and text rules, and its convention.
#pragma once

#include <string>
#include <vector>

#include "interface/interface.h"
#include "platform.h"
#include "probe.h"

namespace check {

struct ExportReport {
  const char *name;
  bool present;
  std::string convention;  // as measured; "-" where it is not
  std::vector<std::string> findings;
};

struct Report {
  std::string library;
  std::vector<std::string> findings;  // the library's own, on no export (what its load did)
  std::vector<ExportReport> exports;  // each of the interface's names, in the table's order
  bool conforms() const;              // no finding on the library or any export
};

struct Options {
  unsigned limit_ms = 5000;                   // for each call of an export
  bool required[iface::kEntryCount] = {};     // a name absent is a finding
};

// Where a worker takes the check up after the one before it ended its
// process: the operations before first are checked, with the references
// found; the exports retired are not called, those unlooked not looked up.
struct Resume {
  size_t first = 0;
  int reference[iface::kOpCount];
  bool retired[iface::kEntryCount] = {};
  bool unlooked[iface::kEntryCount] = {};
  Observer *observer = nullptr;
  Resume() {
    for (int &r : reference) r = -1;
  }
};

// Checks the loaded library, whose file is at path.
Report check_library(platform::Library library, const std::string &path, const Options &options,
                     const Resume &resume = Resume());

}  // namespace check
