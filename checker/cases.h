// The calls fictcheck makes of each export, and the plain call each stands for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/interface.h"
#include "probe.h"
#include "values.h"

namespace check {

// The arguments of the plain operation: its channel and its value.
struct Plain {
  int32_t channel = 0;
  int32_t ivalue = 0;
  double dvalue = 0;

  bool operator<(const Plain &o) const {
    if (channel != o.channel) return channel < o.channel;
    if (ivalue != o.ivalue) return ivalue < o.ivalue;
    return bits_of(dvalue) < bits_of(o.dvalue);
  }
};

// One call of an export, and the plain call it must agree with.
struct Case {
  Args args;
  Plain plain;
  std::string note;  // how the plain arguments come from the export's
};

// The plain, std and c exports: the ones whose behaviour may be the
// operation's, called with every plain call any member of it stands for.
inline bool is_candidate(const iface::Entry &e) {
  return e.family == iface::Family::Plain || e.family == iface::Family::Std || e.family == iface::Family::C;
}

// The export's arguments for the plain ones, converted exactly.
Args args_for(const iface::Entry &e, const Plain &p);
// That call, and the plain call it reads as (a text carries 16 digits).
Case exact_case(const iface::Entry &e, const Plain &p);
// The plain calls every member of the operation is checked with.
std::vector<Plain> common_plains(iface::Op op);
// Every call a member of its operation is checked with.
std::vector<Case> cases_of(const iface::Entry &e);

}  // namespace check
