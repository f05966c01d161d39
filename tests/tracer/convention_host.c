/* A 32-bit Windows host for the convention checks: calls exports in a loop, through pointers of their own or the other convention.
 *
 *   convention_host LIBRARY correct         stdea, cea, ceb, csa, cead and stdrsa, each declared as the interface declares it,
 *                                           then stdsa and the rounding mode and inexact flag it leaves
 *   convention_host LIBRARY stdea-as-cdecl  stdea through a cdecl pointer
 *   convention_host LIBRARY cea-as-stdcall  cea through a stdcall pointer
 *   convention_host LIBRARY stdea-pushed    stdea called as a hand-written cdecl caller would: push, call, add esp
 *   convention_host LIBRARY cea-pushed      cea called as a hand-written stdcall caller would: push, call
 */
#include <windows.h>

#include <fenv.h>
#include <malloc.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

typedef int(__stdcall *StdInt)(int);
typedef int(__cdecl *CInt)(int);
typedef int(__stdcall *StdInt2)(int, int);
typedef int(__cdecl *CInt2)(int, int);
typedef double(__cdecl *CReal)(int);

static HMODULE library;

static void *bound(const char *name) {
  void *f = (void *)GetProcAddress(library, name);
  if (!f) {
    printf("no export %s\n", name);
    exit(1);
  }
  return f;
}

/* The loop's frame has a frame pointer, as most hosts' frames do, and room
 * above the calls' arguments: a stack pointer that moves by a call's
 * arguments each time stays inside it, and leaving the frame puts it back. */
static __attribute__((noinline)) void wrong_loop(const char *mode) {
  volatile char *room = alloca(512);
  int i;
  room[0] = 0;
  if (strcmp(mode, "stdea-as-cdecl") == 0) {
    CInt f = (CInt)bound("stdea");
    for (i = 0; i < 8; ++i) printf("stdea(%d) = %d\n", i % 2, f(i % 2));
  } else {
    StdInt f = (StdInt)bound("cea");
    for (i = 0; i < 8; ++i) printf("cea(%d) = %d\n", i % 2, f(i % 2));
  }
}

/* Calls f(1) n times, each pushing the argument and removing it after the
 * call, with room for the stack pointer to move up by n arguments. */
__attribute__((naked)) static void cdecl_loop(void *f, int n) {
  __asm__(
      "pushl %ebp\n\tmovl %esp, %ebp\n\tpushl %ebx\n\tpushl %esi\n\tsubl $64, %esp\n\t"
      "movl 8(%ebp), %esi\n\tmovl 12(%ebp), %ebx\n"
      "1:\n\tpushl $1\n\tcall *%esi\n\taddl $4, %esp\n\tdecl %ebx\n\tjnz 1b\n\t"
      "leal -8(%ebp), %esp\n\tpopl %esi\n\tpopl %ebx\n\tpopl %ebp\n\tret");
}

/* Calls f(1) n times, each pushing the argument and leaving it to the callee. */
__attribute__((naked)) static void stdcall_loop(void *f, int n) {
  __asm__(
      "pushl %ebp\n\tmovl %esp, %ebp\n\tpushl %ebx\n\tpushl %esi\n\tsubl $64, %esp\n\t"
      "movl 8(%ebp), %esi\n\tmovl 12(%ebp), %ebx\n"
      "1:\n\tpushl $1\n\tcall *%esi\n\tdecl %ebx\n\tjnz 1b\n\t"
      "leal -8(%ebp), %esp\n\tpopl %esi\n\tpopl %ebx\n\tpopl %ebp\n\tret");
}

static void correct(void) {
  StdInt stdea = (StdInt)bound("stdea");
  CInt cea = (CInt)bound("cea");
  StdInt stdrsa = (StdInt)bound("stdrsa");
  CInt ceb = (CInt)bound("ceb");
  CInt2 csa = (CInt2)bound("csa");
  CReal cead = (CReal)bound("cead");
  StdInt2 stdsa = (StdInt2)bound("stdsa");
  int i, r, rounding, inexact;
  for (i = 0; i < 8; ++i) {
    printf("stdea(%d) = %d\n", i % 2, stdea(i % 2));
    printf("cea(%d) = %d\n", i % 2, cea(i % 2));
    printf("ceb(%d) = %d\n", i % 2, ceb(i % 2));
    printf("csa(%d, 7) = %d\n", i % 2, csa(i % 2, 7));
    printf("cead(%d) = %.17g\n", i % 2, cead(i % 2));
    printf("stdrsa(%d) = %d\n", i % 2, stdrsa(i % 2));
  }
  feclearexcept(FE_ALL_EXCEPT);
  r = stdsa(2, 3);
  rounding = fegetround();
  inexact = fetestexcept(FE_INEXACT) != 0;
  fesetround(FE_TONEAREST);
  printf("stdsa(2, 3) = %d, rounding %s, inexact %d\n", r, rounding == FE_UPWARD ? "upward" : "not upward", inexact);
}

int main(int argc, char **argv) {
  if (argc != 3 || !(library = LoadLibraryA(argv[1]))) {
    printf("cannot load the library\n");
    return 1;
  }
  if (strcmp(argv[2], "correct") == 0) correct();
  else if (strcmp(argv[2], "stdea-as-cdecl") == 0 || strcmp(argv[2], "cea-as-stdcall") == 0) wrong_loop(argv[2]);
  else if (strcmp(argv[2], "stdea-pushed") == 0) cdecl_loop(bound("stdea"), 8);
  else if (strcmp(argv[2], "cea-pushed") == 0) stdcall_loop(bound("cea"), 8);
  else return 2;
  printf("done\n");
  return 0;
}
