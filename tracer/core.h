// The tracer's core: every export of the proxy hands its call here, to be forwarded to the real library and recorded.
#pragma once

#include <cstddef>

#include "interface/call.h"
#include "trace.h"

namespace tracer {

// Calls the real library's export kEntries[index] with args (or answers
// with the interface's error value where it has none), records the call
// when the filter lets it through, and returns the real result, with errno,
// the last error and the floating-point state as the library left them.
iface::Value forward(size_t index, const iface::Arg *args);
// The same where the stack tells a convention: the call is measured, and the
// host's calls from site and the real library's return are checked against
// the export's convention, each fault reported once.
iface::Value forward(size_t index, const iface::Arg *args, const platform::trace::CallSite &site);

// Writes what is buffered and the summary; called as the proxy is unloaded
// or the process exits.
void finish();

}  // namespace tracer
