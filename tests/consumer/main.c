/* A host that links against fictdev at build time and calls exports of every
 * family through the public header. It is valid C and C++ (main.cpp builds
 * it as C++) and exits non-zero on the first wrong result. */
#include <fictdev.h>

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check_int(const char *call, int32_t got, int32_t expected) {
  if (got != expected) {
    printf("%s returned %" PRId32 ", expected %" PRId32 "\n", call, got, expected);
    ++failures;
  }
}

static void check_real(const char *call, double got, double expected) {
  if (got != expected) {
    printf("%s returned %.17g, expected %.17g\n", call, got, expected);
    ++failures;
  }
}

static void check_text(const char *call, const char *got, const char *expected) {
  if (got == NULL || strcmp(got, expected) != 0) {
    printf("%s returned \"%s\", expected \"%s\"\n", call, got ? got : "(null)", expected);
    ++failures;
  }
}

int main(void) {
  /* Plain family: readings, a write and its read-back. */
  check_int("ea(1)", ea(1), 11);
  check_int("ea(2)", ea(2), -777);
  check_int("sa(10000, 0)", sa(10000, 0), 50000);
  check_int("rsa(0)", rsa(0), -15536);
  check_real("sad(11.0, 0)", sad(11.0, 0), 12.100000000000001);
  check_text("nea(1)", nea(1), " entr\xE9" "e analogique 1");
  check_text("titre()", titre(), "titre (fictif)");

  /* std and c families share the apparatus: the c write is read back by std. */
  check_int("stdsa(100, 0)", stdsa(100, 0), 500);
  check_int("csa(0, 3)", csa(0, 3), 15);
  check_int("stdrsa(0)", stdrsa(0), 15);
  check_int("csa(3, 0)", csa(3, 0), -777);
  check_real("csad(0, 3.0)", csad(0, 3.0), 3.3000000000000003);
  check_real("stdrsad(0)", stdrsad(0), 3.3000000000000003);
  check_text("stddetail()", stddetail(), "d\xE9tail de l'appareillage fictif ");
  check_text("cnsb(1)", cnsb(1), "sortie binaire 1");

  /* Real-number variants round their channels, ties to even. */
  check_real("stdeadouble(1.5)", stdeadouble(1.5), -777.0);
  check_real("cebdouble(-0.4)", cebdouble(-0.4), 0.0);
  check_real("csbdouble(1.0, 3.5)", csbdouble(1.0, 3.5), 4.0);
  check_int("stdrsb(1)", stdrsb(1), 4);

  /* Text variants. */
  check_text("stdsadstr(\"3\", \"0\")", stdsadstr("3", "0"), "3.3");
  check_text("csbstr(\"0\", \"7\")", csbstr("0", "7"), "7");
  check_int("rsb(0)", rsb(0), 7);
  check_text("cnebstr(\"1\")", cnebstr("1"), "entr\xE9" "e binaire 1");
  check_text("stdeadstr(\"1\")", stdeadstr("1"), "11.11");

  if (failures == 0) printf("fictdev: all results as expected\n");
  return failures == 0 ? 0 : 1;
}
