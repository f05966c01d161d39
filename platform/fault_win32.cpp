// Faults on Windows: the structured exceptions of the hardware's traps that
// nothing in the faulting thread handled, the library's own handlers first.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "fault.h"
#include "fpstate.h"

namespace platform {
namespace {

FaultAction fault_action = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

// The guarded call under way. A fault, or the watchdog thread at the time
// limit, points the thread's context at resume(), which jumps back into
// run_guarded. generation is odd while a call with a limit runs.
struct Guard {
  void *jump[5];  // __builtin_setjmp's
  volatile LONG active;
  volatile LONG generation;
  unsigned limit_ms;
  Ending ending;
  Fault fault;
#if defined(__i386__)
  void *seh_head;  // the thread's exception-handler list, which the call may have left pointing into its frames
#endif
};
Guard guard;
HANDLE guarded_thread = nullptr;
DWORD guarded_thread_id = 0;

// A 32-bit process on a 64-bit system, and Wine, report an SSE exception
// under one of these codes; the status register tells which.
constexpr DWORD kFloatMultipleFaults = 0xC00002B4;
constexpr DWORD kFloatMultipleTraps = 0xC00002B5;

FaultKind from_sse_status(const CONTEXT &context) {
  DWORD status = 0;
#if defined(_M_X64) || defined(__x86_64__)
  status = context.MxCsr;
#elif defined(_M_IX86) || defined(__i386__)
  if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS)
    std::memcpy(&status, context.ExtendedRegisters + 24, sizeof status);  // MXCSR in the FXSAVE image
#else
  (void)context;
#endif
  // The raised flags (bits 0 to 5) whose masks (bits 7 to 12) are clear.
  const DWORD raised = status & ~(status >> 7) & 0x3F;
  if (raised & 0x04) return FaultKind::ZeroDivide;
  if (raised & 0x08) return FaultKind::Overflow;
  if (raised & 0x10) return FaultKind::Underflow;
  return FaultKind::InvalidOp;
}

bool decode(const EXCEPTION_POINTERS &exception, Fault *fault) {
  const EXCEPTION_RECORD &record = *exception.ExceptionRecord;
  *fault = Fault{FaultKind::AccessViolation, reinterpret_cast<uintptr_t>(record.ExceptionAddress), 0, false};
  switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
      // The first parameter is 1 for a write (0 a read, 8 an execution), the
      // second the address.
      if (record.NumberParameters >= 2) {
        fault->write = record.ExceptionInformation[0] == 1;
        fault->address = static_cast<uintptr_t>(record.ExceptionInformation[1]);
      }
      return true;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: fault->kind = FaultKind::DivByZero; return true;
    case EXCEPTION_INT_OVERFLOW: fault->kind = FaultKind::IntOverflow; return true;
    case EXCEPTION_PRIV_INSTRUCTION: fault->kind = FaultKind::Privilege; return true;
    case EXCEPTION_ILLEGAL_INSTRUCTION: fault->kind = FaultKind::IllegalInstruction; return true;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: fault->kind = FaultKind::ZeroDivide; return true;
    case EXCEPTION_FLT_OVERFLOW: fault->kind = FaultKind::Overflow; return true;
    case EXCEPTION_FLT_UNDERFLOW: fault->kind = FaultKind::Underflow; return true;
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_STACK_CHECK: fault->kind = FaultKind::InvalidOp; return true;
    case kFloatMultipleFaults:
    case kFloatMultipleTraps: fault->kind = from_sse_status(*exception.ContextRecord); return true;
    default: return false;
  }
}

[[noreturn]] void resume() {
#if defined(__i386__)
  __asm__ volatile("movl %0, %%fs:0" : : "r"(guard.seh_head) : "memory");
#endif
  __builtin_longjmp(guard.jump, 1);
}

// Continues the thread in resume(), on its own stack below where it stood.
void redirect(CONTEXT &context) {
#if defined(__x86_64__)
  context.Rsp = ((context.Rsp - 512) & ~DWORD64{15}) - 8;  // as if resume() had been called
  context.Rip = reinterpret_cast<DWORD64>(&resume);
#else
  context.Esp = ((context.Esp - 512) & ~DWORD{15}) - 4;
  context.Eip = reinterpret_cast<DWORD>(&resume);
#endif
  context.EFlags &= ~DWORD{0x400};  // the direction flag, which compiled code expects clear
}

// The watched call under way, and what its ending other than by returning
// goes to.
CallEndAction end_action = nullptr;
volatile LONG watching = 0;

void ended(CallEnd end, uint32_t code) {
  if (InterlockedExchange(&watching, 0) == 0) return;
  end_action(end, code);
}

LONG WINAPI filter(EXCEPTION_POINTERS *exception) {
  Fault fault;
  if (!decode(*exception, &fault)) {
    ended(CallEnd::SystemException, static_cast<uint32_t>(exception->ExceptionRecord->ExceptionCode));
    // A filter installed before this one may have taken this one for its
    // own previous filter: it is asked once.
    static volatile LONG chained = 0;
    if (!previous_filter || InterlockedExchange(&chained, 1) != 0) return EXCEPTION_CONTINUE_SEARCH;
    const LONG answer = previous_filter(exception);
    chained = 0;
    return answer;
  }
  if (guard.active && GetCurrentThreadId() == guarded_thread_id) {
    guard.active = 0;
    guard.fault = fault;
    guard.ending = Ending::Faulted;
    redirect(*exception->ContextRecord);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (fault_action) fault_action(fault);
  return EXCEPTION_CONTINUE_SEARCH;  // back from the action: the system's own handling
}

void install() {
  const LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(filter);
  if (before != filter) previous_filter = before;
}

void process_ending() { ended(CallEnd::ProcessExit, 0); }

void aborted(int) { ended(CallEnd::Abort, 0); }

// The thread a watched call runs on, and the event that says it returned:
// the thread's end before it, seen from a thread of its own, is the call's.
// Not on the watched thread's stack, which its end frees.
struct Watched {
  HANDLE thread;
  HANDLE returned;
};
Watched watched;

DWORD WINAPI watch_caller(void *) {
  const HANDLE either[] = {watched.thread, watched.returned};
  if (WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0) ended(CallEnd::ThreadExit, 0);
  return 0;
}

// Looks at the guarded call a few times a second; one that has not ended
// when its time is up is stopped where it runs and sent to resume().
DWORD WINAPI watch(void *) {
  constexpr DWORD kTick = 50;
  LONG seen = 0;
  DWORD waited = 0;
  for (;;) {
    Sleep(kTick);
    const LONG generation = guard.generation;
    if ((generation & 1) == 0 || generation != seen) {
      seen = generation;
      waited = 0;
      continue;
    }
    waited += kTick;
    if (waited < guard.limit_ms) continue;
    if (SuspendThread(guarded_thread) == static_cast<DWORD>(-1)) continue;
    alignas(16) CONTEXT context;
    std::memset(&context, 0, sizeof context);
    context.ContextFlags = CONTEXT_CONTROL;
    // Still the same call, now that it stands still.
    if (guard.generation == generation && guard.active && GetThreadContext(guarded_thread, &context)) {
      guard.active = 0;
      guard.ending = Ending::TimedOut;
      redirect(context);
      SetThreadContext(guarded_thread, &context);
    }
    ResumeThread(guarded_thread);
    waited = 0;
  }
}

}  // namespace

void catch_faults(FaultAction action) {
  fault_action = action;
  install();
}

void run_watched(void (*body)(void *data), void *data, CallEndAction action) {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    // Run by exit() of the C library the program shares with the library,
    // before the process ends and any library's detach code runs.
    atexit(process_ending);
  }
  // abort() of that C library raises SIGABRT first.
  std::signal(SIGABRT, aborted);
  end_action = action;
  // The system has no hook for the end of a thread that runs before the
  // libraries hear of it: a thread of its own waits for the caller's end.
  // A stack run out on the thread the program started with is handled as
  // on no other (under Wine a thread started later is ended with no
  // handler called), so body runs on the caller's.
  HANDLE watcher = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &watched.thread, SYNCHRONIZE,
                      FALSE, 0)) {
    watched.returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (watched.returned) watcher = CreateThread(nullptr, 0, watch_caller, nullptr, 0, nullptr);
  }
  watching = 1;
  try {
    body(data);
  } catch (...) {
    ended(CallEnd::CppException, 0);
  }
  watching = 0;
  if (watcher) {
    SetEvent(watched.returned);
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
  }
  if (watched.returned) CloseHandle(watched.returned);
  if (watched.thread) CloseHandle(watched.thread);
  watched = Watched{};
}

Ending run_guarded(void (*body)(void *data), void *data, unsigned limit_ms, Fault *fault) {
  static bool filtering = false;
  if (!filtering) {
    filtering = true;
    install();
  }
  if (!guarded_thread) {
    guarded_thread_id = GetCurrentThreadId();
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &guarded_thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  }
  static bool watching = false;
  if (limit_ms && !watching) {
    watching = true;
    const HANDLE watchdog = CreateThread(nullptr, 0, watch, nullptr, 0, nullptr);
    if (watchdog) CloseHandle(watchdog);
  }
  const detail::FpState fp = detail::save_fp();
#if defined(__i386__)
  __asm__ volatile("movl %%fs:0, %0" : "=r"(guard.seh_head));
#endif
  guard.limit_ms = limit_ms;
  guard.ending = Ending::Returned;
  if (__builtin_setjmp(guard.jump) == 0) {
    guard.active = 1;
    if (limit_ms) InterlockedIncrement(&guard.generation);
    body(data);
    // The watchdog stops only a call whose generation is still odd.
    if (limit_ms) InterlockedIncrement(&guard.generation);
    guard.active = 0;
  } else {
    if (limit_ms && (guard.generation & 1)) InterlockedIncrement(&guard.generation);
    detail::restore_fp(fp);
    *fault = guard.fault;
  }
  return guard.ending;
}

}  // namespace platform
