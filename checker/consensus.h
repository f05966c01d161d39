// An operation's behaviour: the one most of its exports share, the others held against it.
#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

#include "cases.h"
#include "interface/interface.h"
#include "probe.h"

namespace check {

// The probes of the library, and the export whose behaviour each operation
// checked so far was found to have.
struct Context {
  std::vector<Probe> probes;               // one for each entry, in the table's order
  int reference[iface::kOpCount];          // the probe whose behaviour is the operation's, or -1
  size_t calls = 0;                        // the calls made of every probe so far
  Context() { std::fill(std::begin(reference), std::end(reference), -1); }

  Probe *reference_of(iface::Op op) {
    const int r = reference[static_cast<size_t>(op)];
    return r >= 0 && probes[static_cast<size_t>(r)].usable() ? &probes[static_cast<size_t>(r)] : nullptr;
  }

  // The write that sets a channel before it is written or read back: the
  // first of the plain, std and c exports that still answers.
  Probe *primer(iface::Op write) {
    for (Probe &p : probes)
      if (p.entry().op == write && is_candidate(p.entry()) && p.usable()) return &p;
    return nullptr;
  }
};

// Checks the operation's members against each other and against the name
// rules; the operations it leans on are checked before it (iface::kOperations).
void check_op(Context &ctx, iface::Op op);

}  // namespace check
