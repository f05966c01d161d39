// The c family: cdecl on 32-bit x86; the writes take the channel first.
#include "apparatus.h"
#include "fictdev.h"

// Forwards calls straight to the apparatus operations, with no state or checks of its own, so
// channel errors come back exactly as the operations report them. The write exports swap their two
// arguments on the way. There are no read-backs here: what csa, csad and csb store is read through
// rsa, rsad and rsb or their std forms.
FICTDEV_API int32_t FICTDEV_CDECL cea(int32_t channel) { return apparatus::ea(channel); }
FICTDEV_API const char *FICTDEV_CDECL cnea(int32_t channel) { return apparatus::nea(channel); }
FICTDEV_API double FICTDEV_CDECL cead(int32_t channel) { return apparatus::ead(channel); }
FICTDEV_API const char *FICTDEV_CDECL cnead(int32_t channel) { return apparatus::nead(channel); }
// Both parameters are int32_t, so the compiler would accept them in the wrong order without a
// word.
FICTDEV_API int32_t FICTDEV_CDECL csa(int32_t channel, int32_t value) { return apparatus::sa(value, channel); }
FICTDEV_API const char *FICTDEV_CDECL cnsa(int32_t channel) { return apparatus::nsa(channel); }
FICTDEV_API double FICTDEV_CDECL csad(int32_t channel, double value) { return apparatus::sad(value, channel); }
FICTDEV_API const char *FICTDEV_CDECL cnsad(int32_t channel) { return apparatus::nsad(channel); }
FICTDEV_API int32_t FICTDEV_CDECL ceb(int32_t channel) { return apparatus::eb(channel); }
FICTDEV_API const char *FICTDEV_CDECL cneb(int32_t channel) { return apparatus::neb(channel); }
FICTDEV_API int32_t FICTDEV_CDECL csb(int32_t channel, int32_t value) { return apparatus::sb(value, channel); }
FICTDEV_API const char *FICTDEV_CDECL cnsb(int32_t channel) { return apparatus::nsb(channel); }
FICTDEV_API const char *FICTDEV_CDECL ctitre(void) { return apparatus::titre(); }
FICTDEV_API const char *FICTDEV_CDECL cdetail(void) { return apparatus::detail(); }
