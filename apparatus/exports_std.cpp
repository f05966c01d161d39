// The std family: the plain parameters in the plain order, stdcall on 32-bit x86.
#include "apparatus.h"
#include "fictdev.h"

// Passes calls on to the apparatus operations with arguments in the same order and results
// untouched. It holds no state: writes land in the registers that the other families use too, and
// the read-backs here return the latest accepted write from whichever family made it. Range checks
// and error values also belong to the operations.
FICTDEV_API int32_t FICTDEV_STDCALL stdea(int32_t channel) { return apparatus::ea(channel); }
FICTDEV_API const char *FICTDEV_STDCALL stdnea(int32_t channel) { return apparatus::nea(channel); }
FICTDEV_API double FICTDEV_STDCALL stdead(int32_t channel) { return apparatus::ead(channel); }
FICTDEV_API const char *FICTDEV_STDCALL stdnead(int32_t channel) { return apparatus::nead(channel); }
FICTDEV_API int32_t FICTDEV_STDCALL stdsa(int32_t value, int32_t channel) { return apparatus::sa(value, channel); }
FICTDEV_API const char *FICTDEV_STDCALL stdnsa(int32_t channel) { return apparatus::nsa(channel); }
FICTDEV_API int32_t FICTDEV_STDCALL stdrsa(int32_t channel) { return apparatus::rsa(channel); }
FICTDEV_API double FICTDEV_STDCALL stdsad(double value, int32_t channel) { return apparatus::sad(value, channel); }
FICTDEV_API const char *FICTDEV_STDCALL stdnsad(int32_t channel) { return apparatus::nsad(channel); }
// Returns the product that sad() stored, not the value the caller passed in. Before the first
// accepted write it is zero.
FICTDEV_API double FICTDEV_STDCALL stdrsad(int32_t channel) { return apparatus::rsad(channel); }
FICTDEV_API int32_t FICTDEV_STDCALL stdeb(int32_t channel) { return apparatus::eb(channel); }
FICTDEV_API const char *FICTDEV_STDCALL stdneb(int32_t channel) { return apparatus::neb(channel); }
FICTDEV_API int32_t FICTDEV_STDCALL stdsb(int32_t value, int32_t channel) { return apparatus::sb(value, channel); }
FICTDEV_API const char *FICTDEV_STDCALL stdnsb(int32_t channel) { return apparatus::nsb(channel); }
// After stdsb(7, 1) this returns 7 for channel 1, and a later write to channel 2 is refused and
// leaves that 7 in place.
FICTDEV_API int32_t FICTDEV_STDCALL stdrsb(int32_t channel) { return apparatus::rsb(channel); }
FICTDEV_API const char *FICTDEV_STDCALL stdtitre(void) { return apparatus::titre(); }
FICTDEV_API const char *FICTDEV_STDCALL stddetail(void) { return apparatus::detail(); }
