// A call to an export at an address, made from raw argument words by a
// trampoline that records what the callee did to the stack, the registers
// the convention keeps, the floating-point control state and, on 32-bit x86,
// the x87 register stack: how a host would find a library's convention,
// measured rather than assumed. Only the processors whose conventions can be
// told apart this way have one; measuredcall.h is what the programs use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

#if defined(__i386__)
#  define FICTPLATFORM_RAW_CALL 1

// 32-bit x86: the argument words are pushed first argument lowest, as both
// stdcall and cdecl expect; EBX, ESI and EDI are loaded with the patterns
// below, EBP holds the trampoline's frame. The x87 environment of before the
// call is put back afterwards, so a callee that leaves registers on the stack
// cannot upset the next call.
struct RawCall {
  const void *fn;            // 0
  const uint32_t *args;      // 4: argument words, first argument first
  uint32_t word_count;       // 8
  uint32_t misalign;         // 12: ESP mod 16 at the call
  uint32_t pop_real;         // 16: store and pop ST(0) after the call
  uint32_t esp_before;       // 20
  uint32_t esp_after;        // 24
  uint32_t eax;              // 28
  uint32_t ebx, esi, edi;    // 32, 36, 40: after the call
  uint8_t env_before[28];    // 44: fnstenv images
  uint8_t env_after[28];     // 72
  uint8_t env_popped[28];    // 100
  double st0;                // 128
  uint32_t mxcsr_before;     // 136
  uint32_t mxcsr_after;      // 140
  uint32_t ebp_before;       // 144
  uint32_t ebp_after;        // 148
};
static_assert(offsetof(RawCall, esp_before) == 20 && offsetof(RawCall, ebx) == 32 &&
                  offsetof(RawCall, env_before) == 44 && offsetof(RawCall, env_after) == 72 &&
                  offsetof(RawCall, env_popped) == 100 && offsetof(RawCall, st0) == 128 &&
                  offsetof(RawCall, mxcsr_before) == 136 && offsetof(RawCall, mxcsr_after) == 140 &&
                  offsetof(RawCall, ebp_before) == 144 && offsetof(RawCall, ebp_after) == 148,
              "layout shared with the trampoline");

constexpr uint32_t kRawEbx = 0x0EB0EB0E, kRawEsi = 0x05105105, kRawEdi = 0x0ED10ED1;

void raw_call(RawCall *call);

// From an fnstenv image (32-bit protected-mode layout).
inline uint16_t env_word(const uint8_t *env, size_t offset) {
  uint16_t v;
  std::memcpy(&v, env + offset, sizeof v);
  return v;
}
inline uint16_t control_word(const uint8_t *env) { return env_word(env, 0); }
inline int x87_depth(const uint8_t *env) {
  const uint16_t tags = env_word(env, 8);
  int depth = 0;
  for (int i = 0; i < 8; ++i) depth += ((tags >> (2 * i)) & 3) != 3;
  return depth;
}

#elif defined(_WIN64)
#  define FICTPLATFORM_RAW_CALL 1

// 64-bit Windows: one convention for all. Each of the first two arguments
// goes in its integer and in its XMM register (RCX and XMM0, RDX and XMM1),
// the caller leaves 32 bytes of shadow space, and RBX, RBP, RSI, RDI, R12 to
// R15 and XMM6 to XMM15 are loaded with kRawPatterns.
struct RawCall {
  const void *fn;          // 0
  uint64_t args[2];        // 8
  uint64_t rax;            // 24
  uint64_t xmm0;           // 32
  uint64_t gpr[8];         // 40: RBX, RBP, RSI, RDI, R12-R15 after the call
  uint64_t xmm[10][2];     // 104: XMM6-XMM15 after the call
  uint64_t rsp_before;     // 264
  uint64_t rsp_after;      // 272
  uint16_t x87_before;     // 280
  uint16_t x87_after;      // 282
  uint32_t mxcsr_before;   // 284
  uint32_t mxcsr_after;    // 288
};
static_assert(offsetof(RawCall, gpr) == 40 && offsetof(RawCall, xmm) == 104 && offsetof(RawCall, rsp_before) == 264 &&
                  offsetof(RawCall, x87_after) == 282 && offsetof(RawCall, mxcsr_before) == 284 &&
                  offsetof(RawCall, mxcsr_after) == 288,
              "layout shared with the trampoline");

// RBX ... R15, then XMM6 ... XMM15, two quadwords each.
extern const uint64_t kRawPatterns[8 + 20] __asm__("fictplatform_raw_patterns");
extern const char *const kRawGprNames[8];

void raw_call(RawCall *call);

#endif

}  // namespace platform
