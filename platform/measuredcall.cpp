// measured_call for each ABI: rawcall.h's trampolines, or the typed caller.
//
// 32-bit x86 and 64-bit Windows go through a trampoline; x86-64 SysV and arm64
// through the entry's typed caller, with the control state read around it.
#include "measuredcall.h"

#include <cstring>

#include "rawcall.h"

namespace platform {

#if defined(__i386__)

namespace {
// Calls a library's function once and records its result and the state around the call in a
// Measurement. Two of the three builds load the arguments into a RawCall, hand it to raw_call and
// read the stack pointer, saved registers and control words back out; the third calls through
// iface::kCallers and reads only the control state. Bit i of registers_changed belongs to the name
// saved_register_name(i) returns, so the order of kSaved must match the checks in measured_call.
const char *const kSaved[] = {"EBX", "ESI", "EDI", "EBP"};
}

Measurement measured_call(iface::Export fn, const iface::Entry &entry, const iface::Arg *args,
                          unsigned call_index) {
  uint32_t words[2 * iface::kMaxParams];
  uint32_t count = 0;
  for (size_t i = 0; i < iface::param_count(entry); ++i) {
    const iface::Arg &a = args[i];
    switch (entry.params[i].type) {
      case iface::Type::Double: {
        // Low half first, as x86 keeps a double in memory: 1.0 becomes 0x00000000, then
        // 0x3FF00000.
        uint32_t halves[2];
        std::memcpy(halves, &a.real, sizeof halves);
        words[count++] = halves[0];
        words[count++] = halves[1];
        break;
      }
      case iface::Type::Float: std::memcpy(&words[count++], &a.single, 4); break;
      case iface::Type::Text: words[count++] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.text)); break;
      default: words[count++] = static_cast<uint32_t>(a.integer); break;
    }
  }
  RawCall r{};
  r.fn = reinterpret_cast<const void *>(fn);
  r.args = words;
  r.word_count = count;
  // Cycles through 0, 4, 8 and 12 over successive call indexes; index 6 gives 8.
  r.misalign = (call_index % 4) * 4;
  r.pop_real = entry.result == iface::Type::Double;
  raw_call(&r);

  Measurement m{};
  switch (entry.result) {
    case iface::Type::Int32: m.result.integer = static_cast<int32_t>(r.eax); break;
    case iface::Type::Double: m.result.real = r.st0; break;
    default: m.result.text = reinterpret_cast<const char *>(static_cast<uintptr_t>(r.eax)); break;
  }
  m.stack_measured = m.registers_measured = m.x87_measured = true;
  m.stack_pushed = count * 4;
  // The unsigned difference is turned signed, so an ESP that ends 4 lower gives -4, not a huge
  // count.
  m.stack_removed = static_cast<int32_t>(r.esp_after - r.esp_before);
  const uint32_t kept[] = {r.ebx, r.esi, r.edi};
  const uint32_t patterns[] = {kRawEbx, kRawEsi, kRawEdi};
  for (unsigned i = 0; i < 3; ++i)
    if (kept[i] != patterns[i]) m.registers_changed |= 1u << i;
  // EBP is held against its own earlier value, not a pattern; a change sets bit 3, named by
  // kSaved[3].
  if (r.ebp_after != r.ebp_before) m.registers_changed |= 1u << 3;
  m.x87_depth = x87_depth(r.env_after);
  m.x87_flags_after = env_word(r.env_popped, 4) & 0x3F;
  m.fp_before.x87 = control_word(r.env_before);
  m.fp_after.x87 = control_word(r.env_after);
  m.fp_before.mxcsr = r.mxcsr_before & ~FpControl::kMxcsrFlags;
  m.fp_after.mxcsr = r.mxcsr_after & ~FpControl::kMxcsrFlags;
  return m;
}

// Agrees with stack_pushed in measured_call: a Double and an Int32 make 12 bytes, the same as
// three words.
uint32_t argument_bytes(const iface::Entry &entry) noexcept {
  uint32_t n = 0;
  for (size_t i = 0; i < iface::param_count(entry); ++i) n += entry.params[i].type == iface::Type::Double ? 8 : 4;
  return n;
}

// Stores the current x87 environment, patches two words and loads it back, so that the stack top
// and tags survive. fnstenv also masks all x87 exceptions; fldenv ends that by loading the
// callee's control word.
void keep_callee_fp(const Measurement &m) noexcept {
  uint8_t env[28];
  __asm__ volatile("fnstenv %0" : "=m"(env));
  const uint16_t control = m.fp_after.x87;
  // Replaces just the six exception flags: status 0x3801 with flags 0x20 gives 0x3820.
  const uint16_t status = static_cast<uint16_t>((env_word(env, 4) & ~0x3F) | m.x87_flags_after);
  std::memcpy(env, &control, 2);
  std::memcpy(env + 4, &status, 2);
  __asm__ volatile("fldenv %0" : : "m"(env));
}

const char *saved_register_name(unsigned i) noexcept { return i < 4 ? kSaved[i] : nullptr; }

#elif defined(_WIN64)

Measurement measured_call(iface::Export fn, const iface::Entry &entry, const iface::Arg *args,
                          unsigned) {
  RawCall r{};
  r.fn = reinterpret_cast<const void *>(fn);
  for (size_t i = 0; i < iface::param_count(entry); ++i) {
    const iface::Arg &a = args[i];
    switch (entry.params[i].type) {
      case iface::Type::Double: std::memcpy(&r.args[i], &a.real, 8); break;
      case iface::Type::Float: std::memcpy(&r.args[i], &a.single, 4); break;
      case iface::Type::Text: r.args[i] = reinterpret_cast<uintptr_t>(a.text); break;
      // Sign-extended to the full slot, so -1 becomes 0xFFFFFFFFFFFFFFFF.
      default: r.args[i] = static_cast<uint64_t>(static_cast<int64_t>(a.integer)); break;
    }
  }
  raw_call(&r);

  Measurement m{};
  switch (entry.result) {
    case iface::Type::Int32: m.result.integer = static_cast<int32_t>(r.rax); break;
    case iface::Type::Double: std::memcpy(&m.result.real, &r.xmm0, 8); break;
    default: m.result.text = reinterpret_cast<const char *>(static_cast<uintptr_t>(r.rax)); break;
  }
  m.stack_measured = m.registers_measured = true;
  m.stack_removed = static_cast<int32_t>(r.rsp_after - r.rsp_before);
  for (unsigned i = 0; i < 8; ++i)
    if (r.gpr[i] != kRawPatterns[i]) m.registers_changed |= 1u << i;
  // Each XMM register has two 8-byte patterns, after the eight general ones: i = 9 checks patterns
  // 26 and 27 and sets bit 17.
  for (unsigned i = 0; i < 10; ++i)
    if (r.xmm[i][0] != kRawPatterns[8 + 2 * i] || r.xmm[i][1] != kRawPatterns[9 + 2 * i])
      m.registers_changed |= 1u << (8 + i);
  m.fp_before.x87 = r.x87_before;
  m.fp_after.x87 = r.x87_after;
  m.fp_before.mxcsr = r.mxcsr_before & ~FpControl::kMxcsrFlags;
  m.fp_after.mxcsr = r.mxcsr_after & ~FpControl::kMxcsrFlags;
  return m;
}

uint32_t argument_bytes(const iface::Entry &) noexcept { return 0; }
void keep_callee_fp(const Measurement &) noexcept {}

const char *saved_register_name(unsigned i) noexcept {
  static const char *const kXmm[] = {"XMM6",  "XMM7",  "XMM8",  "XMM9",  "XMM10",
                                     "XMM11", "XMM12", "XMM13", "XMM14", "XMM15"};
  // Follows the bit order used above: 8 is XMM6, 17 is XMM15, and 18 or more gives null.
  return i < 8 ? kRawGprNames[i] : i < 18 ? kXmm[i - 8] : nullptr;
}

#else

// No trampoline: the compiler's own call of the entry's type, and the control
// state read on either side of it.
Measurement measured_call(iface::Export fn, const iface::Entry &entry, const iface::Arg *args,
                          unsigned) {
  Measurement m{};
  // The index comes from the entry's address, so entry must be an element of iface::kEntries
  // itself; a copy would select a meaningless caller.
  const iface::Caller caller = iface::kCallers[static_cast<size_t>(&entry - iface::kEntries)];
  m.fp_before = fp_control();
  // Keeps the compiler from moving memory accesses across this point, between the first reading
  // and the call.
  __asm__ volatile("" : : : "memory");
  m.result = caller(fn, args);
  __asm__ volatile("" : : : "memory");
  m.fp_after = fp_control();
  m.fp_before.mxcsr &= ~FpControl::kMxcsrFlags;
  m.fp_after.mxcsr &= ~FpControl::kMxcsrFlags;
  return m;
}

uint32_t argument_bytes(const iface::Entry &) noexcept { return 0; }
void keep_callee_fp(const Measurement &) noexcept {}

const char *saved_register_name(unsigned) noexcept { return nullptr; }

#endif

}  // namespace platform
