// The check of a library: its names looked up, its decorations, then each operation in turn.
#include "check.h"

#include <algorithm>
#include <iterator>

#include "consensus.h"
#include "decorations.h"
#include "fault.h"
#include "interface/interface.h"
#include "probe.h"

namespace check {
namespace {

struct Lookup {
  platform::Library library;
  const char *name;
  platform::Proc proc;
};

void look_up(void *data) {
  Lookup &l = *static_cast<Lookup *>(data);
  l.proc = platform::resolve(l.library, l.name);
}

}  // namespace

bool Report::conforms() const {
  if (!findings.empty()) return false;
  for (const ExportReport &e : exports)
    if (!e.findings.empty()) return false;
  return true;
}

Report check_library(platform::Library library, const std::string &path, const Options &options,
                     const Resume &resume) {
  Context ctx;
  ctx.probes.reserve(iface::kEntryCount);
  for (const iface::Entry &e : iface::kEntries) {
    const size_t index = static_cast<size_t>(&e - iface::kEntries);
    Lookup l{library, e.name, nullptr};
    platform::Fault fault;
    platform::Ending ending = platform::Ending::Returned;
    if (!resume.unlooked[index]) {
      if (resume.observer) resume.observer->looking_up(index);
      ending = platform::run_guarded(look_up, &l, options.limit_ms, &fault);
    }
    if (ending != platform::Ending::Returned) l.proc = nullptr;
    ctx.probes.emplace_back(e, l.proc, options.limit_ms);
    ctx.probes.back().observe(resume.observer);
    ctx.probes.back().count_in(&ctx.calls);
    if (resume.retired[index]) ctx.probes.back().retire();
    // Not found is not the same as absent: the library broke the look-up.
    if (ending == platform::Ending::Faulted)
      ctx.probes.back().add_finding(Probe::Kind::Ending, std::string("looking up ") + e.name +
                                                              " faulted: " + fault_text(fault, nullptr, nullptr));
    if (ending == platform::Ending::TimedOut)
      ctx.probes.back().add_finding(Probe::Kind::Ending, std::string("looking up ") + e.name +
                                                              " did not return within " + seconds(options.limit_ms));
  }
  // The file the system loaded, wherever it found it: the path as given may
  // name no file (a bare name found on the search path) or another one.
  check_decorations(ctx.probes, platform::library_file(library));
  for (Probe &p : ctx.probes)
    if (!p.present() && options.required[static_cast<size_t>(&p.entry() - iface::kEntries)])
      p.add_finding(Probe::Kind::Required, std::string("required, but the library does not export ") + p.entry().name);
  std::copy(std::begin(resume.reference), std::end(resume.reference), std::begin(ctx.reference));
  for (size_t i = resume.first; i < std::size(iface::kOperations); ++i) {
    const iface::Op op = iface::kOperations[i].op;
    check_op(ctx, op);
    if (resume.observer) resume.observer->checked(i, ctx.reference[static_cast<size_t>(op)]);
  }

  Report report;
  report.library = path;
  for (const Probe &p : ctx.probes)
    report.exports.push_back(ExportReport{p.entry().name, p.present(), p.present() ? p.convention() : "-", p.findings()});
  return report;
}

}  // namespace check
