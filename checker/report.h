// The check's report: a table for people, JSON for another project's CI.
#pragma once

#include <string>

#include "check.h"

namespace check {

// The library's own findings, one a line; one row per name: name, present,
// convention, verdict and the findings, one a line; then a count. Finding
// bytes outside printable ASCII as \xNN.
std::string table(const Report &report);

// {"library": ..., "findings" (the library's own, when it has any),
// "exports": [{"name", "present", "conforms", "findings"}]},
// in ASCII: Windows-1252 letters of the findings and of a path that is not
// UTF-8 as \u escapes of their characters.
std::string json(const Report &report);

}  // namespace check
