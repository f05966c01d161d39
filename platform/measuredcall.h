// One measured call of an export for each ABI, behind one portable record.
//
// The call is made as the export's interface entry describes it; it gives the
// result, what the callee did to the stack, the registers a caller relies on
// and the x87 stack, and the floating-point control state before and after.
// One implementation per ABI behind one record; no allocation, no exception,
// usable from a shared library.
#pragma once

#include <cstdint>

#include "fpstate.h"
#include "interface/call.h"

namespace platform {

// 32-bit x86, where stdcall and cdecl differ in who removes the argument
// bytes: the stack tells the convention of an export.
#if defined(__i386__)
constexpr bool kStackTellsConvention = true;
#else
constexpr bool kStackTellsConvention = false;
#endif

struct Measurement {
  iface::Value result;  // in the member the entry's result type names

  // What this ABI lets the call measure; what it does not is left 0.
  bool stack_measured;
  bool registers_measured;
  bool x87_measured;

  // The bytes the callee removed from the stack (negative: it left more), and
  // the bytes the caller put there for it.
  int32_t stack_removed;
  uint32_t stack_pushed;
  // Bit i: the callee-saved register saved_register_name(i) came back changed.
  uint32_t registers_changed;
  // The values on the x87 register stack after the call, a real result in
  // ST(0) included. The stack is emptied again before the call returns.
  int x87_depth;

  // The modes alone: MXCSR without its exception flags.
  FpControl fp_before, fp_after;
  // The x87 exception flags the callee left (32-bit x86).
  uint16_t x87_flags_after;
};

// Calls fn, an export of entry (a row of iface::kEntries), with args in the
// entry's parameter order. call_index varies the stack's alignment from call
// to call on 32-bit x86, where Windows promises a caller 4-byte alignment only.
// Not noexcept: an export that ends its thread unwinds through it.
Measurement measured_call(iface::Export fn, const iface::Entry &entry, const iface::Arg *args,
                          unsigned call_index);

// The bytes of arguments a caller puts on the stack for entry, where the
// stack tells a convention; 0 elsewhere.
uint32_t argument_bytes(const iface::Entry &entry) noexcept;

// After a measured call, the floating-point state as the callee left it
// rather than as the call put it back: the x87 control word and exception
// flags (the register stack stays empty); MXCSR is the callee's already.
void keep_callee_fp(const Measurement &m) noexcept;

// The register of bit i in Measurement::registers_changed: "EBX", "RBX",
// "XMM6", ...; null past the last.
const char *saved_register_name(unsigned i) noexcept;

}  // namespace platform
