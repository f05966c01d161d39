// Faults on Windows: the structured exceptions of the hardware's traps that
// nothing in the faulting thread handled, the library's own handlers first.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>

#include "fault.h"

namespace platform {
namespace {

FaultAction fault_action = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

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

LONG WINAPI filter(EXCEPTION_POINTERS *exception) {
  Fault fault;
  if (!decode(*exception, &fault))
    return previous_filter ? previous_filter(exception) : EXCEPTION_CONTINUE_SEARCH;
  fault_action(fault);
  return EXCEPTION_CONTINUE_SEARCH;  // back from the action: the system's own handling
}

}  // namespace

void catch_faults(FaultAction action) {
  fault_action = action;
  previous_filter = SetUnhandledExceptionFilter(filter);
}

}  // namespace platform
