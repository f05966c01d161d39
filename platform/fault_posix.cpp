// Faults on POSIX systems: the signals of the hardware's traps, taken on an
// alternate stack so that a stack run out can still be reported.
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "fault.h"
#include "fpstate.h"

#if defined(__SANITIZE_ADDRESS__)
#  include <sanitizer/asan_interface.h>
#endif

#if defined(__GLIBC__)
// The C library's own hooks for the end of a thread, which its C macros
// pthread_cleanup_push and pthread_cleanup_pop use.
extern "C" {
void __pthread_register_cancel(__pthread_unwind_buf_t *buf) __cleanup_fct_attribute;
void __pthread_unregister_cancel(__pthread_unwind_buf_t *buf) __cleanup_fct_attribute;
[[noreturn]] void __pthread_unwind_next(__pthread_unwind_buf_t *buf) __cleanup_fct_attribute;
}
#endif

namespace platform {
namespace {

FaultAction fault_action = nullptr;

// The guarded call under way: a fault or the time limit jumps back into
// run_guarded from the signal handler.
struct Guard {
  sigjmp_buf jump;
  volatile sig_atomic_t active;
  Ending ending;
  Fault fault;
};
Guard guard;
sigset_t mask_outside_handlers;

// Room for the handler and the action, above what a signal frame takes.
alignas(16) char fault_stack[64 * 1024];

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

uintptr_t instruction_address(const ucontext_t &context) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return static_cast<uintptr_t>(context.uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(context.uc_mcontext.pc);
#else
#  error "the instruction pointer in this processor's signal context"
#endif
}

// Whether a page fault was a write, where the context says.
bool written(const ucontext_t &context) {
#if defined(__x86_64__) || defined(__i386__)
  // The page-fault error code: bit 1 is set for a write.
  constexpr int kPageFault = 14;
  return context.uc_mcontext.gregs[REG_TRAPNO] == kPageFault && (context.uc_mcontext.gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
  // The exception syndrome, in a record of the frame's extension area when
  // the kernel provides one; WnR (bit 6) of a data abort.
  const unsigned char *at = context.uc_mcontext.__reserved;
  const unsigned char *end = at + sizeof context.uc_mcontext.__reserved;
  while (at + sizeof(_aarch64_ctx) <= end) {
    _aarch64_ctx head;
    std::memcpy(&head, at, sizeof head);
    if (head.magic == 0 || head.size < sizeof head) break;
    if (head.magic == ESR_MAGIC && head.size >= sizeof(esr_context)) {
      esr_context record;
      std::memcpy(&record, at, sizeof record);
      const uint64_t exception_class = record.esr >> 26;
      const bool data_abort = exception_class == 0x24 || exception_class == 0x25;
      return data_abort && (record.esr & (uint64_t{1} << 6)) != 0;
    }
    at += head.size;
  }
  return false;
#else
  (void)context;
  return false;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
// A general-protection fault comes from an instruction the process may not
// execute, or from an address outside the canonical range, which the kernel
// does not give. The privileged instructions are told by their opcode.
bool privileged(const unsigned char *code) {
  for (int i = 0; i < 14; ++i, ++code) {
    const unsigned char c = *code;
    const bool prefix = c == 0x26 || c == 0x2E || c == 0x36 || c == 0x3E || c == 0x64 || c == 0x65 || c == 0x66 ||
                        c == 0x67 || c == 0xF0 || c == 0xF2 || c == 0xF3;
#  if defined(__x86_64__)
    const bool rex = (c & 0xF0) == 0x40;
#  else
    const bool rex = false;
#  endif
    if (!prefix && !rex) break;
  }
  switch (code[0]) {
    case 0x6C: case 0x6D: case 0x6E: case 0x6F:  // ins, outs
    case 0xE4: case 0xE5: case 0xE6: case 0xE7:  // in, out
    case 0xEC: case 0xED: case 0xEE: case 0xEF:
    case 0xF4:                                    // hlt
    case 0xFA: case 0xFB:                         // cli, sti
      return true;
    case 0x0F:
      switch (code[1]) {
        case 0x06: case 0x08: case 0x09:              // clts, invd, wbinvd
        case 0x20: case 0x21: case 0x22: case 0x23:   // mov to or from a control or debug register
        case 0x30: case 0x32:                         // wrmsr, rdmsr
          return true;
        default: return false;
      }
    default: return false;
  }
}
#endif

Fault decode(int number, const siginfo_t &info, const ucontext_t &context) {
  const uintptr_t instruction = instruction_address(context);
  const uintptr_t accessed = reinterpret_cast<uintptr_t>(info.si_addr);
  switch (number) {
    case SIGFPE:
      switch (info.si_code) {
        case FPE_INTDIV: return {FaultKind::DivByZero, instruction, 0, false};
        case FPE_INTOVF: return {FaultKind::IntOverflow, instruction, 0, false};
        case FPE_FLTDIV: return {FaultKind::ZeroDivide, instruction, 0, false};
        case FPE_FLTOVF: return {FaultKind::Overflow, instruction, 0, false};
        case FPE_FLTUND: return {FaultKind::Underflow, instruction, 0, false};
        default: return {FaultKind::InvalidOp, instruction, 0, false};
      }
    case SIGILL:
      if (info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG)
        return {FaultKind::Privilege, instruction, 0, false};
      return {FaultKind::IllegalInstruction, instruction, 0, false};
    default:
#if defined(__x86_64__) || defined(__i386__)
      if (number == SIGSEGV && info.si_code == SI_KERNEL) {
        if (privileged(reinterpret_cast<const unsigned char *>(instruction)))
          return {FaultKind::Privilege, instruction, 0, false};
        return {FaultKind::AccessViolation, instruction, ~uintptr_t{0}, false};
      }
#endif
      return {FaultKind::AccessViolation, instruction, accessed, written(context)};
  }
}

void handle(int number, siginfo_t *info, void *context) {
  // A signal another process sent is no fault of this one's code.
  if (info->si_code <= 0) {
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  const Fault fault = decode(number, *info, *static_cast<const ucontext_t *>(context));
  if (guard.active) {
    guard.active = 0;
    guard.fault = fault;
    guard.ending = Ending::Faulted;
    siglongjmp(guard.jump, 1);
  }
  if (fault_action) fault_action(fault);
  // Back from the action: the faulting instruction runs again and the
  // default disposition ends the process.
  signal(number, SIG_DFL);
}

void time_up(int) {
  if (!guard.active) return;  // the call has just returned
  guard.active = 0;
  guard.ending = Ending::TimedOut;
  siglongjmp(guard.jump, 1);
}

void install() {
  stack_t stack{};
  stack.ss_sp = fault_stack;
  stack.ss_size = sizeof fault_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction on_fault {};
  on_fault.sa_sigaction = handle;
  on_fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigfillset(&on_fault.sa_mask);  // nothing interrupts the action
  sigset_t faults;
  sigemptyset(&faults);
  for (const int number : kFaultSignals) {
    sigaction(number, &on_fault, nullptr);
    sigaddset(&faults, number);
  }
  // A fault while its signal is blocked ends the process, handler or not.
  sigprocmask(SIG_UNBLOCK, &faults, nullptr);
}

// The watched call under way, and what its ending other than by returning
// goes to.
CallEndAction end_action = nullptr;
volatile sig_atomic_t watching = 0;
pthread_key_t thread_end_key;

void ended(CallEnd end) {
  if (!watching) return;
  watching = 0;
  end_action(end, 0);
}

void process_ending() { ended(CallEnd::ProcessExit); }

// The destructor of a key set during the call: it runs when the thread ends
// inside it.
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
void thread_ending(void *) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer still marks the guard zones of the frames the thread's
  // end unwound, below this one, where the report is written.
  char *const here = static_cast<char *>(__builtin_frame_address(0));
  __asan_unpoison_memory_region(here - 65536, 65536);
#endif
  ended(CallEnd::ThreadExit);
}

void aborted(int number, siginfo_t *info, void *) {
  // abort() signals its own process; a SIGABRT another process sent ends it
  // as it would without the handler.
  if (info->si_code <= 0 && info->si_pid == getpid()) ended(CallEnd::Abort);
  signal(number, SIG_DFL);
  raise(number);
}

void set_timer(unsigned ms) {
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(ms % 1000 * 1000);
  setitimer(ITIMER_REAL, &timer, nullptr);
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
    // Registered after the library's start-up code ran, so run before what
    // it registered then.
    atexit(process_ending);
    at_quick_exit(process_ending);
    pthread_key_create(&thread_end_key, thread_ending);
  }
  end_action = action;
  struct sigaction on_abort {};
  on_abort.sa_sigaction = aborted;
  on_abort.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigfillset(&on_abort.sa_mask);
  sigaction(SIGABRT, &on_abort, nullptr);
  watching = 1;
  pthread_setspecific(thread_end_key, &thread_end_key);  // any value but null
  // No handler here for a C++ exception: the personality routine of this
  // program's runtime cannot take part in an unwinding that another copy of
  // the unwinder (the library's) drives, and would abort it; with none, the
  // library's runtime finds no handler and aborts itself.
  body(data);
  pthread_setspecific(thread_end_key, nullptr);
  watching = 0;
}

Ending run_guarded(void (*body)(void *data), void *data, unsigned limit_ms, Fault *fault) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    install();
    struct sigaction on_time {};
    on_time.sa_handler = time_up;
    on_time.sa_flags = SA_ONSTACK;
    sigfillset(&on_time.sa_mask);
    sigaction(SIGALRM, &on_time, nullptr);
    sigprocmask(SIG_SETMASK, nullptr, &mask_outside_handlers);
  }
  const detail::FpState fp = detail::save_fp();
#if defined(__GLIBC__)
  // The end of the thread inside the call stops here, before the unwinding
  // reaches a frame of this program's: its own copy of the unwinder's
  // runtime cannot take part in the C library's unwinding, and aborts.
  static __pthread_unwind_buf_t thread_end;
  if (sigsetjmp(reinterpret_cast<__jmp_buf_tag *>(thread_end.__cancel_jmp_buf), 0) != 0) {
    guard.active = 0;
    if (limit_ms) set_timer(0);
    ended(CallEnd::ThreadExit);
    __pthread_unwind_next(&thread_end);
  }
  __pthread_register_cancel(&thread_end);
#endif
  if (limit_ms) set_timer(limit_ms);
  // The jump leaves the handler's mask, all signals blocked, in place: the
  // mask of before is put back by hand rather than saved at every call.
  if (sigsetjmp(guard.jump, 0) == 0) {
    guard.ending = Ending::Returned;
    guard.active = 1;
    body(data);
    guard.active = 0;
  } else {
    sigprocmask(SIG_SETMASK, &mask_outside_handlers, nullptr);
    detail::restore_fp(fp);
    *fault = guard.fault;
  }
  if (limit_ms) set_timer(0);
#if defined(__GLIBC__)
  __pthread_unregister_cancel(&thread_end);
#endif
  return guard.ending;
}

}  // namespace platform
