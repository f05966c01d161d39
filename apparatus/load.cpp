// Start-up of the library: the one effect outside the library is the x87 mode
// of the loading thread, set to a 64-bit significand and round to nearest,
// with the exception masks left as the host set them. Hosts may rely on it.
//
// 32-bit Windows sets it through the C library, as hosts there expect. On
// 64-bit Windows Microsoft's C library refuses the precision field of
// _controlfp (its invalid-parameter handler runs) and its rounding field sets
// the SSE mode, not the x87 one, so the control word is loaded directly, as
// on every other x86 system; the SSE mode stays the host's. Processors without
// an x87 unit have nothing to set.
#if defined(_WIN32) && defined(__i386__)
#include <float.h>
#endif

namespace {

[[gnu::constructor]] void set_x87_mode() {
#if defined(_WIN32) && defined(__i386__)
  _controlfp(0, _MCW_PC | _MCW_RC);  // _PC_64 and _RC_NEAR are both 0
#elif defined(__i386__) || defined(__x86_64__)
  unsigned short cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<unsigned short>((cw & ~0x0F00u) | 0x0300u);
  __asm__ volatile("fldcw %0" : : "m"(cw));
#endif
}

}  // namespace
