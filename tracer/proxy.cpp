// The proxy's 86 exports, each made from its row of the interface table and handing its call to the core.
#include <cstddef>
#include <cstdint>

#include "core.h"
#include "exports.h"
#include "interface/call.h"
#include "trace.h"

#if defined(_WIN32)
#  define FICTRACE_API extern "C"  // exported by the module-definition file
#else
#  define FICTRACE_API extern "C" __attribute__((visibility("default")))
#endif

namespace {

template <size_t I> using Result = typename iface::CType<iface::kEntries[I].result>::type;
template <size_t I, size_t P> using Param = typename iface::CType<iface::kEntries[I].params[P].type>::type;

iface::Arg arg(int32_t v) { iface::Arg a; a.integer = v; return a; }
iface::Arg arg(double v) { iface::Arg a; a.real = v; return a; }
iface::Arg arg(float v) { iface::Arg a; a.real = 0; a.single = v; return a; }
iface::Arg arg(const char *v) { iface::Arg a; a.text = v; return a; }

template <typename R> R result(const iface::Value &v);
template <> int32_t result(const iface::Value &v) { return v.integer; }
template <> double result(const iface::Value &v) { return v.real; }
template <> const char *result(const iface::Value &v) { return v.text; }

constexpr iface::Convention kSTDCALL = iface::Convention::Stdcall;
constexpr iface::Convention kCDECL = iface::Convention::Cdecl;

// The row names an entry of the table, with the entry's parameter count and
// convention: the table alone decides every type.
#define FICTRACE_CHECK(name, arity, conv)                                                                  \
  static_assert(iface::index_of(#name) < iface::kEntryCount, #name " is not a name of the interface");     \
  static_assert(iface::param_count(iface::kEntries[iface::index_of(#name)]) == arity, #name ": parameters"); \
  static_assert(iface::kEntries[iface::index_of(#name)].convention == k##conv, #name ": convention");
FICTRACE_EXPORTS(FICTRACE_CHECK)

#define FICTRACE_COUNT(name, arity, conv) +1
static_assert(0 FICTRACE_EXPORTS(FICTRACE_COUNT) == iface::kEntryCount, "a row for every entry");

// Writes the trace out as the proxy is unloaded or the process ends.
struct Finisher {
  ~Finisher() { tracer::finish(); }
} const finisher;

}  // namespace

#define FICTRACE_I(name) iface::index_of(#name)
// Where the platform reads the host's call site, the export's own frame gives it.
#if defined(FICTPLATFORM_CALL_SITE)
#  define FICTRACE_FORWARD(i, a) tracer::forward(i, a, FICTPLATFORM_CALL_SITE())
#else
#  define FICTRACE_FORWARD(i, a) tracer::forward(i, a)
#endif
#define FICTRACE_DEFINE_0(name, conv)                                     \
  FICTRACE_API Result<FICTRACE_I(name)> IFACE_##conv name(void) {         \
    const iface::Arg a[iface::kMaxParams] = {arg(0), arg(0)};             \
    return result<Result<FICTRACE_I(name)>>(FICTRACE_FORWARD(FICTRACE_I(name), a)); \
  }
#define FICTRACE_DEFINE_1(name, conv)                                                  \
  FICTRACE_API Result<FICTRACE_I(name)> IFACE_##conv name(Param<FICTRACE_I(name), 0> p0) { \
    const iface::Arg a[iface::kMaxParams] = {arg(p0), arg(0)};                         \
    return result<Result<FICTRACE_I(name)>>(FICTRACE_FORWARD(FICTRACE_I(name), a));    \
  }
#define FICTRACE_DEFINE_2(name, conv)                                                                   \
  FICTRACE_API Result<FICTRACE_I(name)> IFACE_##conv name(Param<FICTRACE_I(name), 0> p0,                \
                                                            Param<FICTRACE_I(name), 1> p1) {            \
    const iface::Arg a[iface::kMaxParams] = {arg(p0), arg(p1)};                                         \
    return result<Result<FICTRACE_I(name)>>(FICTRACE_FORWARD(FICTRACE_I(name), a));                     \
  }
#define FICTRACE_DEFINE(name, arity, conv) FICTRACE_DEFINE_##arity(name, conv)
FICTRACE_EXPORTS(FICTRACE_DEFINE)
