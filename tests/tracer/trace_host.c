/* A host for the tracer's process tests: loads the library at the path given and calls it.
 *
 *   trace_host LIBRARY families     one call of each family, the results, errno and the rounding mode
 *   trace_host LIBRARY threads N M  N threads calling M rounds at once; "ok" when every result is right
 *   trace_host LIBRARY crash        one call, then a fault
 *   trace_host LIBRARY late         one call, and one more from an exit handler registered before the load
 */
#include <fictdev.h>

#include <errno.h>
#include <fenv.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#  include <windows.h>
static HMODULE library;
static int open_library(const char *path) { return (library = LoadLibraryA(path)) != NULL; }
static void *find(const char *name) { return (void *)GetProcAddress(library, name); }
#else
#  include <dlfcn.h>
#  include <pthread.h>
static void *library;
static int open_library(const char *path) { return (library = dlopen(path, RTLD_NOW)) != NULL; }
static void *find(const char *name) { return dlsym(library, name); }
#endif

static void *bound(const char *name) {
  void *f = find(name);
  if (!f) {
    printf("no export %s\n", name);
    exit(1);
  }
  return f;
}
#define FN(name) ((__typeof__(&name))bound(#name))

static void text(const char *call, const char *r) {
  if (r) printf("%s = \"%s\"\n", call, r);
  else printf("%s = null\n", call);
}

static int families(void) {
  int rounding;
  errno = 4321;
  fesetround(FE_UPWARD);
  printf("ea(1) = %" PRId32 "\n", FN(ea)(1));
  text("nea(0)", FN(nea)(0));
  printf("stdsa(100, 0) = %" PRId32 "\n", FN(stdsa)(100, 0));
  printf("stdrsa(0) = %" PRId32 "\n", FN(stdrsa)(0));
  printf("cead(1) = %.17g\n", FN(cead)(1));
  printf("csad(0, -0.0) = %.17g\n", FN(csad)(0, -0.0));
  printf("stdeadouble(0.5) = %.17g\n", FN(stdeadouble)(0.5));
  text("cnsbdouble(1.0)", FN(cnsbdouble)(1.0));
  text("stdsadstr(\"3\", \"0\")", FN(stdsadstr)("3", "0"));
  text("cebstr(\"1\")", FN(cebstr)("1"));
  text("stdtitre()", FN(stdtitre)());
  printf("sb(1, 9) = %" PRId32 "\n", FN(sb)(1, 9));
  rounding = fegetround();
  fesetround(FE_TONEAREST);
  printf("errno %d, rounding %s\n", errno, rounding == FE_UPWARD ? "upward" : "changed");
  return 0;
}

static int rounds;
static int failures;

#if defined(_WIN32)
static DWORD WINAPI calls(LPVOID unused)
#else
static void *calls(void *unused)
#endif
{
  int i, bad = 0;
  (void)unused;
  for (i = 0; i < rounds; ++i) {
    bad += FN(stdea)(1) != 11;
    bad += strcmp(FN(cnea)(0), "entr\xe9" "e analogique 0") != 0;
    bad += strcmp(FN(stdeadstr)("1"), "11.11") != 0;
  }
#if defined(_WIN32)
  InterlockedExchangeAdd((volatile LONG *)&failures, bad);
#else
  __atomic_add_fetch(&failures, bad, __ATOMIC_SEQ_CST);
#endif
  return 0;
}

static int threads(int n) {
  int i;
#if defined(_WIN32)
  HANDLE t[64];
  for (i = 0; i < n; ++i) t[i] = CreateThread(NULL, 0, calls, NULL, 0, NULL);
  WaitForMultipleObjects((DWORD)n, t, TRUE, INFINITE);
#else
  pthread_t t[64];
  for (i = 0; i < n; ++i) pthread_create(&t[i], NULL, calls, NULL);
  for (i = 0; i < n; ++i) pthread_join(t[i], NULL);
#endif
  if (failures) printf("%d wrong results\n", failures);
  else printf("ok\n");
  return failures != 0;
}

#if defined(_WIN32)
/* Wine's crash debugger would take the fault and may end the host with code 0: end it at once,
   with no clean-up run, as a crash does. */
static LONG WINAPI end_at_once(EXCEPTION_POINTERS *e) {
  (void)e;
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}
#endif

static int crash(void) {
#if defined(_WIN32)
  SetUnhandledExceptionFilter(end_at_once);
#endif
  printf("stdsa(100, 0) = %" PRId32 "\n", FN(stdsa)(100, 0));
  fflush(stdout);
  *(volatile int *)(uintptr_t)atoi("0") = 1;
  return 0;
}

static void late_call(void) { printf("late stdsa(100, 0) = %" PRId32 "\n", FN(stdsa)(100, 0)); }

int main(int argc, char **argv) {
  if (argc >= 3 && strcmp(argv[2], "late") == 0) atexit(late_call);
  if (argc < 3 || !open_library(argv[1])) {
    printf("cannot load the library\n");
    return 1;
  }
  if (strcmp(argv[2], "families") == 0) return families();
  if (strcmp(argv[2], "threads") == 0 && argc == 5) {
    const int n = atoi(argv[3]);
    rounds = atoi(argv[4]);
    return n < 1 || n > 64 ? 2 : threads(n);
  }
  if (strcmp(argv[2], "crash") == 0) return crash();
  if (strcmp(argv[2], "late") == 0) {
    printf("stdsa(100, 0) = %" PRId32 "\n", FN(stdsa)(100, 0));
    return 0;
  }
  return 2;
}
