// The plain family: the operations under their own names.
#include "apparatus.h"
#include "fictdev.h"

// Exposes the apparatus operations, read-backs included, by passing arguments and results through
// unchanged. The exports share their names with the functions they call, so the apparatus::
// qualifier is essential: without it, ea would call itself without end. Register contents are
// common to all the export families, so a read-back may return what another family wrote.
FICTDEV_API int32_t FICTDEV_STDCALL ea(int32_t channel) { return apparatus::ea(channel); }
FICTDEV_API const char *FICTDEV_STDCALL nea(int32_t channel) { return apparatus::nea(channel); }
FICTDEV_API double FICTDEV_STDCALL ead(int32_t channel) { return apparatus::ead(channel); }
FICTDEV_API const char *FICTDEV_STDCALL nead(int32_t channel) { return apparatus::nead(channel); }
FICTDEV_API int32_t FICTDEV_STDCALL sa(int32_t value, int32_t channel) { return apparatus::sa(value, channel); }
FICTDEV_API const char *FICTDEV_STDCALL nsa(int32_t channel) { return apparatus::nsa(channel); }
// After a write this can differ from what sa returned, since the register holds just 16 bits of
// the product.
FICTDEV_API int32_t FICTDEV_STDCALL rsa(int32_t channel) { return apparatus::rsa(channel); }
FICTDEV_API double FICTDEV_STDCALL sad(double value, int32_t channel) { return apparatus::sad(value, channel); }
FICTDEV_API const char *FICTDEV_STDCALL nsad(int32_t channel) { return apparatus::nsad(channel); }
FICTDEV_API double FICTDEV_STDCALL rsad(int32_t channel) { return apparatus::rsad(channel); }
FICTDEV_API int32_t FICTDEV_STDCALL eb(int32_t channel) { return apparatus::eb(channel); }
FICTDEV_API const char *FICTDEV_STDCALL neb(int32_t channel) { return apparatus::neb(channel); }
FICTDEV_API int32_t FICTDEV_STDCALL sb(int32_t value, int32_t channel) { return apparatus::sb(value, channel); }
FICTDEV_API const char *FICTDEV_STDCALL nsb(int32_t channel) { return apparatus::nsb(channel); }
FICTDEV_API int32_t FICTDEV_STDCALL rsb(int32_t channel) { return apparatus::rsb(channel); }
// The text is a constant inside the library: callers must neither free it nor write to it.
FICTDEV_API const char *FICTDEV_STDCALL titre(void) { return apparatus::titre(); }
FICTDEV_API const char *FICTDEV_STDCALL detail(void) { return apparatus::detail(); }
