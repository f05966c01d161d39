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
// thread's: faults of other threads are handled on their own stacks. Called
// again, it puts the handling back in place, over what a library's start-up
// code installed instead (a crash logger of its own, the fault signals
// blocked).
void catch_faults(FaultAction action);

// How a call into a library ended other than by returning or by a fault.
enum class CallEnd : uint8_t {
  ProcessExit,      // the process's exit (exit, quick_exit)
  ThreadExit,       // the calling thread's own end (pthread_exit, ExitThread)
  Abort,            // abort(), also that of a C++ runtime whose exception nothing caught
  CppException,     // Windows: a C++ exception that escaped the call (elsewhere
                    // the library's runtime finds no handler and aborts)
  SystemException,  // Windows: an exception of another kind that nothing handled
                    // (what an MSVC-built library throws), with its code
};

// Must end the process; runs on whichever thread the call ended on, possibly
// in a signal handler: it may only use what is safe there.
using CallEndAction = void (*)(CallEnd end, uint32_t code);

// Runs body(data), a call into a library together with what must follow it
// before the library's next call, so that the call's ending the process or
// its thread, calling abort() or letting an exception escape goes to action
// rather than ending the process as the library meant, with exit code 0 or
// none. Faults still go to the action of catch_faults. body runs on the
// calling thread; on Windows a thread of its own waits for that one's end. Exit
// handlers the library registers during the call run before action, those of
// its start-up code do not.
void run_watched(void (*body)(void *data), void *data, CallEndAction action);

enum class Ending : uint8_t { Returned, Faulted, TimedOut };

// Runs body(data) so that a fault inside it, or its running longer than
// limit_ms milliseconds (0: no limit), ends the call instead of the process:
// the program goes on after run_guarded, which says how the call ended and
// fills *fault for a fault. What body was doing is abandoned where it stood
// (locks it took stay taken, memory it took stays taken); the floating-point
// unit is reset to the control settings it had at the call. One thread, the
// first that calls it, may use it; calls do not nest. A fault outside a
// guarded call goes to the action of catch_faults, as before. A call blocked
// in the system is interrupted on POSIX systems, not on Windows. Within
// run_watched, the calling thread's end inside body goes to its action as
// ThreadExit before anything above run_guarded is unwound.
Ending run_guarded(void (*body)(void *data), void *data, unsigned limit_ms, Fault *fault);

}  // namespace platform
