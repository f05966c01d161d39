// The floating-point control state of the calling thread, read and set.
//
// It is read around a measured call, kept before a guarded call and put back
// after one that was abandoned: a call cut short may leave the x87 register
// stack full and the modes changed.
#pragma once

#include <cstdint>

namespace platform {

// The x87 control word and MXCSR on x86, FPCR on arm64; what a processor
// lacks stays 0.
struct FpControl {
  // MXCSR's exception flags, which any arithmetic sets: status, not control.
  static constexpr uint32_t kMxcsrFlags = 0x3F;

  uint16_t x87 = 0;
  uint32_t mxcsr = 0;
  uint64_t fpcr = 0;

  bool operator==(const FpControl &o) const { return x87 == o.x87 && mxcsr == o.mxcsr && fpcr == o.fpcr; }
  bool operator!=(const FpControl &o) const { return !(*this == o); }
};

inline FpControl fp_control() {
  FpControl s;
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

// Sets the modes alone; the x87 register stack is left as it is.
inline void set_fp_control(const FpControl &s) {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fldcw %0" : : "m"(s.x87));
#  if defined(__x86_64__) || defined(__SSE__)
  __asm__ volatile("ldmxcsr %0" : : "m"(s.mxcsr));
#  endif
#elif defined(__aarch64__)
  __asm__ volatile("msr fpcr, %0" : : "r"(s.fpcr));
#else
  (void)s;
#endif
}

namespace detail {

using FpState = FpControl;

inline FpState save_fp() { return fp_control(); }

// The modes, and an empty x87 register stack.
inline void restore_fp(const FpState &s) {
#if defined(__i386__) || defined(__x86_64__)
  __asm__ volatile("fninit" : : : "memory");
#endif
  set_fp_control(s);
}

}  // namespace detail
}  // namespace platform
