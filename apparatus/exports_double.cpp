// The real-number variants: every parameter a double. Channels and the binary
// value are rounded (ties to even, -2147483648 for what cannot be rounded);
// the analog value goes through as it is.
#include "apparatus.h"
#include "fictdev.h"
#include "numeric/numeric.h"

namespace {
int32_t to_int(double x) { return numeric::round_to_int32_or_indefinite(x); }
}  // namespace

FICTDEV_API double FICTDEV_STDCALL stdeadouble(double channel) { return apparatus::ead(to_int(channel)); }
FICTDEV_API const char *FICTDEV_STDCALL stdneadouble(double channel) { return apparatus::nead(to_int(channel)); }
FICTDEV_API double FICTDEV_STDCALL stdsadouble(double value, double channel) { return apparatus::sad(value, to_int(channel)); }
FICTDEV_API const char *FICTDEV_STDCALL stdnsadouble(double channel) { return apparatus::nsad(to_int(channel)); }
// eb() returns an int32_t, which a double holds exactly, so widening the result loses nothing.
FICTDEV_API double FICTDEV_STDCALL stdebdouble(double channel) { return apparatus::eb(to_int(channel)); }
FICTDEV_API const char *FICTDEV_STDCALL stdnebdouble(double channel) { return apparatus::neb(to_int(channel)); }
// The binary value is rounded before it is stored, and the result is the rounded number: 2.5 on
// channel 0 stores and returns 2.
FICTDEV_API double FICTDEV_STDCALL stdsbdouble(double value, double channel) { return apparatus::sb(to_int(value), to_int(channel)); }
FICTDEV_API const char *FICTDEV_STDCALL stdnsbdouble(double channel) { return apparatus::nsb(to_int(channel)); }

FICTDEV_API double FICTDEV_CDECL ceadouble(double channel) { return apparatus::ead(to_int(channel)); }
FICTDEV_API const char *FICTDEV_CDECL cneadouble(double channel) { return apparatus::nead(to_int(channel)); }
FICTDEV_API double FICTDEV_CDECL csadouble(double channel, double value) { return apparatus::sad(value, to_int(channel)); }
FICTDEV_API const char *FICTDEV_CDECL cnsadouble(double channel) { return apparatus::nsad(to_int(channel)); }
FICTDEV_API double FICTDEV_CDECL cebdouble(double channel) { return apparatus::eb(to_int(channel)); }
FICTDEV_API const char *FICTDEV_CDECL cnebdouble(double channel) { return apparatus::neb(to_int(channel)); }
// The channel comes first here and the value second, the reverse of stdsbdouble.
FICTDEV_API double FICTDEV_CDECL csbdouble(double channel, double value) { return apparatus::sb(to_int(value), to_int(channel)); }
FICTDEV_API const char *FICTDEV_CDECL cnsbdouble(double channel) { return apparatus::nsb(to_int(channel)); }
