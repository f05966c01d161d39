// The floating-point control settings of the calling thread, kept before a
// guarded call and put back after one that was abandoned: a call cut short
// may leave the x87 register stack full and the modes changed.
#pragma once

#include <cstdint>

namespace platform {
namespace detail {

struct FpState {
  uint16_t x87 = 0;
  uint32_t mxcsr = 0;
  uint64_t fpcr = 0;
};

inline FpState save_fp() {
  FpState s;
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fnstcw %0" : "=m"(s.x87));
#  if defined(__x86_64__) || defined(__SSE__)
  __asm__ volatile("stmxcsr %0" : "=m"(s.mxcsr));
#  endif
#elif defined(__aarch64__)
  __asm__ volatile("mrs %0, fpcr" : "=r"(s.fpcr));
#endif
  return s;
}

inline void restore_fp(const FpState &s) {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fninit\n\tfldcw %0" : : "m"(s.x87));
#  if defined(__x86_64__) || defined(__SSE__)
  __asm__ volatile("ldmxcsr %0" : : "m"(s.mxcsr));
#  endif
#elif defined(__aarch64__)
  __asm__ volatile("msr fpcr, %0" : : "r"(s.fpcr));
#else
  (void)s;
#endif
}

}  // namespace detail
}  // namespace platform
