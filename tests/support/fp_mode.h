// Floating-point modes for tests of code that must not depend on them.
#pragma once

#include <cfenv>
#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#define FICTDEV_TEST_X87 1
#else
#define FICTDEV_TEST_X87 0
#endif

// While alive, the host's mode is one a caller might have set: rounding
// upward (SSE and x87) and, on x86, x87 precision cut to 53 bits. The
// previous mode comes back on destruction.
class ForeignFpMode {
 public:
  ForeignFpMode() : rounding_(std::fegetround()) {
#if FICTDEV_TEST_X87
    __asm__ volatile("fnstcw %0" : "=m"(x87_));
#endif
    std::fesetround(FE_UPWARD);
#if FICTDEV_TEST_X87
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<uint16_t>((cw & ~0x0300u) | 0x0200u);  // precision 53 bits
    __asm__ volatile("fldcw %0" : : "m"(cw) : "memory");
#endif
  }
  ~ForeignFpMode() {
#if FICTDEV_TEST_X87
    __asm__ volatile("fldcw %0" : : "m"(x87_) : "memory");
#endif
    std::fesetround(rounding_);
  }
  ForeignFpMode(const ForeignFpMode &) = delete;
  ForeignFpMode &operator=(const ForeignFpMode &) = delete;

 private:
  int rounding_;
#if FICTDEV_TEST_X87
  uint16_t x87_ = 0;
#endif
};

// True when the current SSE rounding rounds 1/3 upward: shows that a mode
// change really took effect.
inline bool rounds_upward() {
  volatile double one = 1.0, three = 3.0;
  const double down = 0.33333333333333331;  // nearest, which is below 1/3
  const volatile double quotient = one / three;  // stored: no excess precision
  return quotient != down;
}
