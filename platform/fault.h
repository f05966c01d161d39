// Hardware faults (a bad access, a division by zero, an illegal instruction,
// an unmasked floating-point exception), decoded into a plain record and
// handed to an action the program installs.
#pragma once

#include <cstdint>

namespace platform {

enum class FaultKind : uint8_t {
  AccessViolation,     // an address that may not be read or written (also a stack run out)
  DivByZero,           // integer division by zero
  IntOverflow,         // integer overflow trap
  Privilege,           // an instruction the process may not execute
  IllegalInstruction,  // bytes that are no instruction
  ZeroDivide,          // floating-point division by zero
  Overflow,            // floating-point overflow
  Underflow,           // floating-point underflow
  InvalidOp,           // any other floating-point exception
};

struct Fault {
  FaultKind kind;
  uintptr_t instruction;  // the faulting instruction's address
  uintptr_t address;      // AccessViolation: the address accessed, all ones when unknown
  bool write;             // AccessViolation: a write; false where the system cannot tell
};

// Runs on the faulting thread, on a stack of its own where the system has
// one: it may only use what is safe there (plain system calls, no
// allocation). An action that returns hands the fault back to the system's
// default handling, which ends the process.
using FaultAction = void (*)(const Fault &fault);

// Sends every later fault to action. The stack of its own is the calling
// thread's: faults of other threads are handled on their own stacks.
void catch_faults(FaultAction action);

enum class Ending : uint8_t { Returned, Faulted, TimedOut };

// Runs body(data) so that a fault inside it, or its running longer than
// limit_ms milliseconds (0: no limit), ends the call instead of the process:
// the program goes on after run_guarded, which says how the call ended and
// fills *fault for a fault. What body was doing is abandoned where it stood
// (locks it took stay taken, memory it took stays taken); the floating-point
// unit is reset to the control settings it had at the call. One thread, the
// first that calls it, may use it; calls do not nest. A fault outside a
// guarded call goes to the action of catch_faults, as before. A call blocked
// in the system is interrupted on POSIX systems, not on Windows.
Ending run_guarded(void (*body)(void *data), void *data, unsigned limit_ms, Fault *fault);

}  // namespace platform
