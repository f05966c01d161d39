/* A Windows host as a new user writes one from the README alone: no project
 * header, only LoadLibraryA, GetProcAddress and prototypes declared by hand,
 * stdcall for the plain and std families and cdecl for the names beginning
 * with 'c' (one convention on x64). Whatever compiler builds it makes the
 * calling code. It also checks what loading does to the x87 mode: 64-bit
 * precision and rounding to nearest, the exception masks left as they were;
 * on x64, where _controlfp is the SSE mode, that the SSE mode stays the host's.
 *
 *   dynamic.exe PATH-TO-fictdev.dll      exits non-zero on the first fault */
#include <windows.h>

#include <float.h>
#include <stdio.h>
#include <string.h>

typedef int(__stdcall *std_i_i)(int);
typedef int(__stdcall *std_i_ii)(int, int);
typedef double(__stdcall *std_d_i)(int);
typedef double(__stdcall *std_d_di)(double, int);
typedef double(__stdcall *std_d_d)(double);
typedef double(__stdcall *std_d_dd)(double, double);
typedef const char *(__stdcall *std_t_i)(int);
typedef const char *(__stdcall *std_t_v)(void);
typedef const char *(__stdcall *std_t_t)(const char *);
typedef const char *(__stdcall *std_t_tt)(const char *, const char *);
typedef int(__cdecl *c_i_i)(int);
typedef int(__cdecl *c_i_ii)(int, int);
typedef double(__cdecl *c_d_i)(int);
typedef double(__cdecl *c_d_id)(int, double);
typedef double(__cdecl *c_d_dd)(double, double);
typedef const char *(__cdecl *c_t_i)(int);
typedef const char *(__cdecl *c_t_v)(void);
typedef const char *(__cdecl *c_t_d)(double);
typedef const char *(__cdecl *c_t_t)(const char *);
typedef const char *(__cdecl *c_t_tt)(const char *, const char *);

static HMODULE lib;
static int failures;

static FARPROC get(const char *name) {
  FARPROC f = GetProcAddress(lib, name);
  if (!f) {
    printf("no export %s\n", name);
    ++failures;
  }
  return f;
}

/* Each check calls through a pointer of the declared type. */
#define CALL(type, name, args) (get(name) ? ((type)(void *)get(name))args : 0)

static void check_int(const char *what, int got, int expected) {
  if (got != expected) {
    printf("%s: %d, expected %d\n", what, got, expected);
    ++failures;
  }
}

static void check_real(const char *what, double got, double expected) {
  if (memcmp(&got, &expected, sizeof got) != 0) {
    printf("%s: %.17g, expected %.17g\n", what, got, expected);
    ++failures;
  }
}

static void check_text(const char *what, const char *got, const char *expected) {
  if (!got || strcmp(got, expected) != 0) {
    printf("%s: \"%s\", expected \"%s\"\n", what, got ? got : "(null)", expected);
    ++failures;
  }
}

#if defined(_WIN64)
/* The C library refuses the x87 precision field on x64: the unit is read and
 * set directly. */
static unsigned short x87_control_word(void) {
  unsigned short cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
static void set_x87_control_word(unsigned short cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
#endif

int main(int argc, char **argv) {
  unsigned int before, after;
  if (argc != 2) {
    printf("usage: dynamic PATH-TO-fictdev.dll\n");
    return 2;
  }
#if defined(_WIN64)
  {
    /* x87: round toward zero, 53-bit precision. SSE: round toward zero. */
    unsigned short x87_before, x87_after;
    set_x87_control_word((unsigned short)((x87_control_word() & ~0x0F00u) | 0x0E00u));
    _controlfp(_RC_CHOP, _MCW_RC);
    x87_before = x87_control_word();
    before = _controlfp(0, 0);
    lib = LoadLibraryA(argv[1]);
    after = _controlfp(0, 0);
    x87_after = x87_control_word();
    if (!lib) {
      printf("cannot load %s (error %lu)\n", argv[1], GetLastError());
      return 1;
    }
    check_int("x87 precision after loading", x87_after & 0x0300, 0x0300);
    check_int("x87 rounding after loading", x87_after & 0x0C00, 0);
    check_int("x87 exception masks after loading", x87_after & 0x003F, x87_before & 0x003F);
    check_int("SSE mode after loading", (int)after, (int)before);
  }
#else
  /* Round toward zero, 53-bit precision: loading must reset both, not the masks. */
  _controlfp(_RC_CHOP | _PC_53, _MCW_RC | _MCW_PC);
  before = _controlfp(0, 0);
  lib = LoadLibraryA(argv[1]);
  after = _controlfp(0, 0);
  if (!lib) {
    printf("cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  check_int("precision after loading", (int)(after & _MCW_PC), _PC_64);
  check_int("rounding after loading", (int)(after & _MCW_RC), _RC_NEAR);
  check_int("exception masks after loading", (int)(after & _MCW_EM), (int)(before & _MCW_EM));
#endif

  check_int("ea(1)", CALL(std_i_i, "ea", (1)), 11);
  check_int("sa(10000, 0)", CALL(std_i_ii, "sa", (10000, 0)), 50000);
  check_int("rsa(0)", CALL(std_i_i, "rsa", (0)), -15536);
  check_real("ead(1)", CALL(std_d_i, "ead", (1)), 11.11);
  check_real("sad(11.0, 0)", CALL(std_d_di, "sad", (11.0, 0)), 12.100000000000001);
  check_text("nea(1)", CALL(std_t_i, "nea", (1)), " entr\xE9" "e analogique 1");
  check_text("detail()", CALL(std_t_v, "detail", ()), "d\xE9tail de l'appareillage fictif ");

  check_int("stdsa(100, 0)", CALL(std_i_ii, "stdsa", (100, 0)), 500);
  check_int("csa(0, 3)", CALL(c_i_ii, "csa", (0, 3)), 15);
  check_int("stdrsa(0)", CALL(std_i_i, "stdrsa", (0)), 15);
  check_int("csa(3, 0)", CALL(c_i_ii, "csa", (3, 0)), -777);
  check_int("ceb(-3)", CALL(c_i_i, "ceb", (-3)), 1);
  check_real("cead(1)", CALL(c_d_i, "cead", (1)), 11.11);
  check_real("stdsad(3.0, 0)", CALL(std_d_di, "stdsad", (3.0, 0)), 3.3000000000000003);
  check_real("csad(0, 3.0)", CALL(c_d_id, "csad", (0, 3.0)), 3.3000000000000003);
  check_real("stdrsad(0)", CALL(std_d_i, "stdrsad", (0)), 3.3000000000000003);
  check_text("cnsb(1)", CALL(c_t_i, "cnsb", (1)), "sortie binaire 1");
  check_text("ctitre()", CALL(c_t_v, "ctitre", ()), "titre (fictif)");
  check_text("stdtitre()", CALL(std_t_v, "stdtitre", ()), "titre (fictif)");

  check_real("stdeadouble(1.5)", CALL(std_d_d, "stdeadouble", (1.5)), -777.0);
  check_real("stdsadouble(10.0, 0.0)", CALL(std_d_dd, "stdsadouble", (10.0, 0.0)), 11.0);
  check_real("stdsbdouble(2.5, 0.0)", CALL(std_d_dd, "stdsbdouble", (2.5, 0.0)), 2.0);
  check_real("csbdouble(1.0, 3.5)", CALL(c_d_dd, "csbdouble", (1.0, 3.5)), 4.0);
  check_int("stdrsb(1)", CALL(std_i_i, "stdrsb", (1)), 4);
  check_text("cnsbdouble(1.0)", CALL(c_t_d, "cnsbdouble", (1.0)), "sortie binaire 1");

  check_text("stdsadstr(\"3\", \"0\")", CALL(std_t_tt, "stdsadstr", ("3", "0")), "3.3");
  check_text("csadstr(\"0\", \"7e-9\")", CALL(c_t_tt, "csadstr", ("0", "7e-9")), "7.700000000000001e-009");
  check_text("stdsadstr(\"1e20\", \"0\")", CALL(std_t_tt, "stdsadstr", ("1e20", "0")), "1.1e+020");
  check_text("csbstr(\"1\", \"7\")", CALL(c_t_tt, "csbstr", ("1", "7")), "7");
  check_text("stdneadstr(\" 1\")", CALL(std_t_t, "stdneadstr", (" 1")), "entr\xE9" "e an. 1");
  check_text("cnebstr(\"1\")", CALL(c_t_t, "cnebstr", ("1")), "entr\xE9" "e binaire 1");
  check_text("cebstr(\"5\")", CALL(c_t_t, "cebstr", ("5")), "1");

  /* A convention declared wrongly moves the stack a little each call: many
   * calls in a row make any drift show. */
  {
    int i;
    for (i = 0; i < 20000 && failures == 0; ++i) {
      check_int("csa(0, i) in a loop", CALL(c_i_ii, "csa", (0, i & 0x3FFF)), 5 * (i & 0x3FFF));
      check_int("stdsb(i, 1) in a loop", CALL(std_i_ii, "stdsb", (i, 1)), i);
      check_real("csad(0, 3.0) in a loop", CALL(c_d_id, "csad", (0, 3.0)), 3.3000000000000003);
    }
  }

  /* The host may change the floating-point mode after loading: the results
   * stay. */
#if defined(_WIN64)
  set_x87_control_word((unsigned short)((x87_control_word() & ~0x0F00u) | 0x0800u));
  _controlfp(_RC_UP, _MCW_RC);
#else
  _controlfp(_RC_UP | _PC_24, _MCW_RC | _MCW_PC);
#endif
  check_real("sad(11.0, 0) rounding up, 24 bits", CALL(std_d_di, "sad", (11.0, 0)), 12.100000000000001);
  check_real("csadouble(0.0, 3.0) rounding up, 24 bits", CALL(c_d_dd, "csadouble", (0.0, 3.0)), 3.3000000000000003);
  check_real("csbdouble(1.0, 2.5) rounding up, 24 bits", CALL(c_d_dd, "csbdouble", (1.0, 2.5)), 2.0);
  check_real("stdeadouble(1.5) rounding up, 24 bits", CALL(std_d_d, "stdeadouble", (1.5)), -777.0);
  check_text("stdsadstr(\"1e20\", \"0\") rounding up, 24 bits", CALL(std_t_tt, "stdsadstr", ("1e20", "0")),
             "1.1e+020");
  check_text("ceadstr(\"1\") rounding up, 24 bits", CALL(c_t_t, "ceadstr", ("1")), "11.11");
  _controlfp(_RC_CHOP, _MCW_RC);
  check_real("sad(3.0, 0) rounding toward zero", CALL(std_d_di, "sad", (3.0, 0)), 3.3000000000000003);
  check_real("stdsbdouble(-2.5, 1.0) rounding toward zero", CALL(std_d_dd, "stdsbdouble", (-2.5, 1.0)), -2.0);
#if defined(_WIN64)
  _controlfp(_RC_NEAR, _MCW_RC);
#else
  _controlfp(_RC_NEAR | _PC_64, _MCW_RC | _MCW_PC);
#endif

  if (!FreeLibrary(lib)) {
    printf("FreeLibrary failed\n");
    ++failures;
  }
  if (failures == 0) printf("fictdev.dll: all results as expected\n");
  return failures == 0 ? 0 : 1;
}
