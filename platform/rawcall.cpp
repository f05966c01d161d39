// The trampolines of rawcall.h.
#include "rawcall.h"

namespace platform {

#if defined(__i386__)

extern "C" void fictplatform_raw_call(RawCall *call) __asm__("fictplatform_raw_call");

// Plain cdecl itself; whatever the callee does to ESP, EBP brings it back.
// A callee that changes EBP too leaves the frame to be found from ESP: the
// word below the saved registers is the frame's address XOR 0x5AFEF00D, and
// the first word upward from ESP that reads so, 16 bytes below the address it
// names, is it.
__asm__(
    ".text\n"
    ".p2align 4\n"
    "fictplatform_raw_call:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl %ebp, %eax\n"
    "  xorl $0x5AFEF00D, %eax\n"
    "  pushl %eax\n"                  // -16(%ebp)
    "  movl 8(%ebp), %ecx\n"
    "  movl %ebp, 144(%ecx)\n"
    "  fnstenv 44(%ecx)\n"
    "  fldenv 44(%ecx)\n"
    "  stmxcsr 136(%ecx)\n"
    "  movl 8(%ecx), %edx\n"          // word count
    "  leal 0(,%edx,4), %eax\n"
    "  movl %esp, %ebx\n"
    "  subl %eax, %ebx\n"
    "  subl $32, %ebx\n"
    "  andl $-16, %ebx\n"
    "  addl 12(%ecx), %ebx\n"         // the chosen misalignment
    "  movl %ebx, %esp\n"
    "  movl 4(%ecx), %esi\n"
    "  xorl %eax, %eax\n"
    "1:\n"
    "  cmpl %edx, %eax\n"
    "  jae 2f\n"
    "  movl (%esi,%eax,4), %edi\n"
    "  movl %edi, (%esp,%eax,4)\n"
    "  incl %eax\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %esp, 20(%ecx)\n"
    "  movl 0(%ecx), %eax\n"
    "  movl $0x0EB0EB0E, %ebx\n"
    "  movl $0x05105105, %esi\n"
    "  movl $0x0ED10ED1, %edi\n"
    "  call *%eax\n"
    "  movl %ebp, %edx\n"            // EBP kept: a frame just above ESP that reads so
    "  subl %esp, %edx\n"
    "  subl $16, %edx\n"
    "  cmpl $0x400, %edx\n"
    "  jae 7f\n"
    "  movl -16(%ebp), %edx\n"
    "  xorl $0x5AFEF00D, %edx\n"
    "  cmpl %ebp, %edx\n"
    "  jne 7f\n"
    "  movl 8(%ebp), %ecx\n"
    "  movl %esp, 24(%ecx)\n"
    "  movl %ebp, 148(%ecx)\n"
    "  jmp 6f\n"
    "7:\n"                           // EBP changed: the frame found from ESP
    "  pushl %eax\n"
    "  pushl %ebp\n"
    "  leal 8(%esp), %ecx\n"
    "  andl $-4, %ecx\n"
    "4:\n"
    "  movl (%ecx), %edx\n"
    "  xorl $0x5AFEF00D, %edx\n"
    "  leal 16(%ecx), %eax\n"
    "  cmpl %eax, %edx\n"
    "  je 5f\n"
    "  addl $4, %ecx\n"
    "  jmp 4b\n"
    "5:\n"
    "  movl %edx, %ebp\n"
    "  movl 8(%ebp), %ecx\n"
    "  leal 8(%esp), %edx\n"
    "  movl %edx, 24(%ecx)\n"
    "  popl %edx\n"
    "  movl %edx, 148(%ecx)\n"
    "  popl %eax\n"
    "6:\n"
    "  stmxcsr 140(%ecx)\n"
    "  movl %eax, 28(%ecx)\n"
    "  movl %ebx, 32(%ecx)\n"
    "  movl %esi, 36(%ecx)\n"
    "  movl %edi, 40(%ecx)\n"
    "  fnstenv 72(%ecx)\n"
    "  fldenv 72(%ecx)\n"
    "  cmpl $0, 16(%ecx)\n"
    "  je 3f\n"
    "  fstpl 128(%ecx)\n"
    "3:\n"
    "  fnstenv 100(%ecx)\n"
    "  fldenv 44(%ecx)\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

void raw_call(RawCall *call) { fictplatform_raw_call(call); }

#elif defined(_WIN64)

[[gnu::used]] const uint64_t kRawPatterns[8 + 20] = {
    0x0B0B0B0B0B0B0B01, 0x0B0B0B0B0B0B0B02, 0x0B0B0B0B0B0B0B03, 0x0B0B0B0B0B0B0B04,
    0x0B0B0B0B0B0B0B05, 0x0B0B0B0B0B0B0B06, 0x0B0B0B0B0B0B0B07, 0x0B0B0B0B0B0B0B08,
    0x3FF0000000000006, 0x5A5A5A5A5A5A5A06, 0x3FF0000000000007, 0x5A5A5A5A5A5A5A07,
    0x3FF0000000000008, 0x5A5A5A5A5A5A5A08, 0x3FF0000000000009, 0x5A5A5A5A5A5A5A09,
    0x3FF000000000000A, 0x5A5A5A5A5A5A5A0A, 0x3FF000000000000B, 0x5A5A5A5A5A5A5A0B,
    0x3FF000000000000C, 0x5A5A5A5A5A5A5A0C, 0x3FF000000000000D, 0x5A5A5A5A5A5A5A0D,
    0x3FF000000000000E, 0x5A5A5A5A5A5A5A0E, 0x3FF000000000000F, 0x5A5A5A5A5A5A5A0F,
};
const char *const kRawGprNames[8] = {"RBX", "RBP", "RSI", "RDI", "R12", "R13", "R14", "R15"};

extern "C" void fictplatform_raw_call(RawCall *call) __asm__("fictplatform_raw_call");

// Itself a Win64 function, with the unwind information of its prologue so
// that an exception raised inside the callee is dispatched past it. It saves
// the nonvolatile registers it loads with the patterns and gives them back.
// Frame: 32 bytes of shadow space, the caller's XMM6-XMM15 at 32, the call
// record at 192; RSP is 16-byte aligned at the call.
__asm__(
    ".text\n"
    ".p2align 4\n"
    ".def fictplatform_raw_call; .scl 2; .type 32; .endef\n"
    ".seh_proc fictplatform_raw_call\n"
    "fictplatform_raw_call:\n"
    "  pushq %rbp\n  .seh_pushreg %rbp\n"
    "  pushq %rbx\n  .seh_pushreg %rbx\n"
    "  pushq %rsi\n  .seh_pushreg %rsi\n"
    "  pushq %rdi\n  .seh_pushreg %rdi\n"
    "  pushq %r12\n  .seh_pushreg %r12\n"
    "  pushq %r13\n  .seh_pushreg %r13\n"
    "  pushq %r14\n  .seh_pushreg %r14\n"
    "  pushq %r15\n  .seh_pushreg %r15\n"
    "  subq $200, %rsp\n  .seh_stackalloc 200\n"
    "  movdqu %xmm6, 32(%rsp)\n  .seh_savexmm %xmm6, 32\n"
    "  movdqu %xmm7, 48(%rsp)\n  .seh_savexmm %xmm7, 48\n"
    "  movdqu %xmm8, 64(%rsp)\n  .seh_savexmm %xmm8, 64\n"
    "  movdqu %xmm9, 80(%rsp)\n  .seh_savexmm %xmm9, 80\n"
    "  movdqu %xmm10, 96(%rsp)\n  .seh_savexmm %xmm10, 96\n"
    "  movdqu %xmm11, 112(%rsp)\n  .seh_savexmm %xmm11, 112\n"
    "  movdqu %xmm12, 128(%rsp)\n  .seh_savexmm %xmm12, 128\n"
    "  movdqu %xmm13, 144(%rsp)\n  .seh_savexmm %xmm13, 144\n"
    "  movdqu %xmm14, 160(%rsp)\n  .seh_savexmm %xmm14, 160\n"
    "  movdqu %xmm15, 176(%rsp)\n  .seh_savexmm %xmm15, 176\n"
    "  .seh_endprologue\n"
    "  movq %rcx, 192(%rsp)\n"
    "  leaq fictplatform_raw_patterns(%rip), %rax\n"
    "  movq 0(%rax), %rbx\n  movq 8(%rax), %rbp\n  movq 16(%rax), %rsi\n  movq 24(%rax), %rdi\n"
    "  movq 32(%rax), %r12\n  movq 40(%rax), %r13\n  movq 48(%rax), %r14\n  movq 56(%rax), %r15\n"
    "  movdqu 64(%rax), %xmm6\n  movdqu 80(%rax), %xmm7\n  movdqu 96(%rax), %xmm8\n"
    "  movdqu 112(%rax), %xmm9\n  movdqu 128(%rax), %xmm10\n  movdqu 144(%rax), %xmm11\n"
    "  movdqu 160(%rax), %xmm12\n  movdqu 176(%rax), %xmm13\n  movdqu 192(%rax), %xmm14\n"
    "  movdqu 208(%rax), %xmm15\n"
    "  movq 192(%rsp), %rax\n"
    "  movq %rsp, 264(%rax)\n"
    "  fnstcw 280(%rax)\n"
    "  stmxcsr 284(%rax)\n"
    "  movq 8(%rax), %rcx\n  movq %rcx, %xmm0\n"
    "  movq 16(%rax), %rdx\n  movq %rdx, %xmm1\n"
    "  call *0(%rax)\n"
    "  movq 192(%rsp), %rcx\n"
    "  movq %rsp, 272(%rcx)\n"
    "  fnstcw 282(%rcx)\n"
    "  stmxcsr 288(%rcx)\n"
    "  movq %rax, 24(%rcx)\n  movq %xmm0, 32(%rcx)\n"
    "  movq %rbx, 40(%rcx)\n  movq %rbp, 48(%rcx)\n  movq %rsi, 56(%rcx)\n  movq %rdi, 64(%rcx)\n"
    "  movq %r12, 72(%rcx)\n  movq %r13, 80(%rcx)\n  movq %r14, 88(%rcx)\n  movq %r15, 96(%rcx)\n"
    "  movdqu %xmm6, 104(%rcx)\n  movdqu %xmm7, 120(%rcx)\n  movdqu %xmm8, 136(%rcx)\n"
    "  movdqu %xmm9, 152(%rcx)\n  movdqu %xmm10, 168(%rcx)\n  movdqu %xmm11, 184(%rcx)\n"
    "  movdqu %xmm12, 200(%rcx)\n  movdqu %xmm13, 216(%rcx)\n  movdqu %xmm14, 232(%rcx)\n"
    "  movdqu %xmm15, 248(%rcx)\n"
    "  movdqu 32(%rsp), %xmm6\n  movdqu 48(%rsp), %xmm7\n  movdqu 64(%rsp), %xmm8\n"
    "  movdqu 80(%rsp), %xmm9\n  movdqu 96(%rsp), %xmm10\n  movdqu 112(%rsp), %xmm11\n"
    "  movdqu 128(%rsp), %xmm12\n  movdqu 144(%rsp), %xmm13\n  movdqu 160(%rsp), %xmm14\n"
    "  movdqu 176(%rsp), %xmm15\n"
    "  addq $200, %rsp\n"
    "  popq %r15\n  popq %r14\n  popq %r13\n  popq %r12\n"
    "  popq %rdi\n  popq %rsi\n  popq %rbx\n  popq %rbp\n"
    "  ret\n"
    ".seh_endproc\n");

void raw_call(RawCall *call) { fictplatform_raw_call(call); }

#endif

}  // namespace platform
