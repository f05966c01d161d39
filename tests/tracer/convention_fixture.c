/* A 32-bit Windows library of the interface whose exports break their conventions, one way each, for the tracer's checks. */
#include <stdint.h>

/* Removes 8 bytes from the stack, a cdecl export of one argument: returns 2c + 1. */
__declspec(dllexport) __attribute__((naked)) int32_t cea(int32_t c) {
  __asm__("movl 4(%esp), %eax\n\tleal 1(%eax,%eax,1), %eax\n\tret $8");
}

/* A cdecl export built as stdcall, removing its argument: returns c + 300. */
__declspec(dllexport) __attribute__((naked)) int32_t ceb(int32_t c) {
  __asm__("movl 4(%esp), %eax\n\taddl $300, %eax\n\tret $4");
}

/* A stdcall export built as cdecl, leaving its argument: returns c + 100. */
__declspec(dllexport) __attribute__((naked)) int32_t stdea(int32_t c) {
  __asm__("movl 4(%esp), %eax\n\taddl $100, %eax\n\tret");
}

/* Changes EBX: returns c + v. */
__declspec(dllexport) __attribute__((naked)) int32_t csa(int32_t c, int32_t v) {
  __asm__("movl 4(%esp), %eax\n\taddl 8(%esp), %eax\n\tmovl $0x12345678, %ebx\n\tret");
}

/* Changes EBP: returns c + 400. */
__declspec(dllexport) __attribute__((naked)) int32_t stdrsa(int32_t c) {
  __asm__("movl 4(%esp), %eax\n\taddl $400, %eax\n\tmovl $0x00000400, %ebp\n\tret $4");
}

/* Keeps its convention, stdcall, and rounds upward from then on, raising the
 * inexact flag: the host must find both. Returns c + v. */
__declspec(dllexport) __attribute__((naked)) int32_t stdsa(int32_t c, int32_t v) {
  __asm__("subl $4, %esp\n\tfnstcw (%esp)\n\torw $0x0800, (%esp)\n\tfldcw (%esp)\n\t"
          "fldpi\n\tfstps (%esp)\n\taddl $4, %esp\n\t"
          "movl 4(%esp), %eax\n\taddl 8(%esp), %eax\n\tret $8");
}

/* Leaves 1.0 under its result on the x87 stack: returns c. */
__declspec(dllexport) __attribute__((naked)) double cead(int32_t c) {
  __asm__("fld1\n\tfildl 4(%esp)\n\tret");
}
