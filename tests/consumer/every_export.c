/* Every one of the 80 exports, called through the public header's prototypes
 * with arguments that reach each rule, as one line per call. The lines are
 * compared with a file of the expected ones, so that each target's library
 * is shown to give the same results, bit for bit, as every other's.
 *
 *   every_export EXPECTED            exits 1 on the first difference
 *   every_export --write FILE        writes the lines
 *
 * Built as it is, the host is linked with the library (on Windows through
 * its import library). With EVERY_EXPORT_AT_RUN_TIME defined, it loads the
 * library named by the macro's value and binds each export by name, through
 * the header's prototypes all the same. */
#include <fictdev.h>

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(EVERY_EXPORT_AT_RUN_TIME)
#  if defined(_WIN32)
#    include <windows.h>
static HMODULE library;
static void *find(const char *name) { return (void *)GetProcAddress(library, name); }
static int open_library(void) { return (library = LoadLibraryA(EVERY_EXPORT_AT_RUN_TIME)) != NULL; }
#  else
#    include <dlfcn.h>
static void *library;
static void *find(const char *name) { return dlsym(library, name); }
static int open_library(void) { return (library = dlopen(EVERY_EXPORT_AT_RUN_TIME, RTLD_NOW)) != NULL; }
#  endif
/* Looks the export up afresh on each use, so FN costs one lookup per call. A missing name ends the
   program with status 1 here, so FN never yields a null pointer to call. */
static void *bound(const char *name) {
  void *f = find(name);
  if (!f) {
    printf("no export %s\n", name);
    exit(1);
  }
  return f;
}
/* The export through a pointer of its own prototype's type. */
#  define FN(name) ((__typeof__(&name))bound(#name))
#else
/* The loader has already mapped a linked library before main runs, so there is nothing to open and
   the check in main passes. */
static int open_library(void) { return 1; }
/* FN(ea)(c) is then simply ea(c), and a missing export shows at link or load time instead of in
   bound(). */
#  define FN(name) name
#endif

/* Collects the lines of the whole run, 262144 bytes at most, before anything is compared or
   written. It is not zero-terminated: used holds its length. */
static char out[1 << 18];
static size_t used;

/* Copies the text without its terminator. The test uses >=, so used stays at 262143 or below and
   one byte is left free; text that does not fit ends the program instead of being cut. */
static void add(const char *text) {
  size_t n = strlen(text);
  if (used + n >= sizeof out) {
    printf("output too long\n");
    exit(1);
  }
  memcpy(out + used, text, n);
  used += n;
}

/* A label holds at most 127 characters; with " = ", up to 11 for the number and the newline that
   makes 142, so b is large enough. */
static void line_int(const char *call, int32_t r) {
  char b[160];
  snprintf(b, sizeof b, "%s = %" PRId32 "\n", call, r);
  add(b);
}

/* The double's bits, so that the last one counts too. */
static void line_real(const char *call, double r) {
  uint64_t bits;
  char b[160];
  memcpy(&bits, &r, sizeof bits);
  /* The high half goes first, so 1.0 reads 3ff0000000000000. A -0.0 reads 8000000000000000 and
     differs from 0.0, which a comparison with == would not show. */
  snprintf(b, sizeof b, "%s = %08" PRIx32 "%08" PRIx32 "\n", call, (uint32_t)(bits >> 32), (uint32_t)bits);
  add(b);
}

/* Adds the pieces one by one, so no line buffer limits the length of r. A null result is written
   without quotes, which keeps it apart from the text "null". The bytes are copied at once, before
   a later call could change what r points to. */
static void line_text(const char *call, const char *r) {
  add(call);
  add(r ? " = \"" : " = null");
  if (r) {
    add(r);
    add("\"");
  }
  add("\n");
}

int main(int argc, char **argv) {
  static const int32_t channels[] = {0, 1, 2, -1, INT32_MIN};
  /* With ties to even, 0.0, 0.5 and -0.4 become channel 0, while 1.5 and 2.5 both become 2. The
     last two lie outside the range of int32_t. */
  static const double real_channels[] = {0.0, 0.5, 1.5, -0.4, 2.5, 1e10, -1e300};
  static const char *const texts[] = {"0", "1", " 1", "1.9", "&B1", "&H10", "-4294967296", "abc", ""};
  /* -0.0 tests whether the sign bit survives, and 1.7e308 is near the largest double, so doubling
     it for csadouble gives infinity. */
  static const double values[] = {11.0, 3.0, 10.0, -0.0, 1e20, 7e-9, 1.7e308, 0.1};
  static const char *const value_texts[] = {"11", "3", "1.5d1", "1e20", "7e-9", "&H10", "2.7", "1e999"};
  char call[128];
  size_t i, j;

  if (!open_library()) {
    printf("cannot load the library\n");
    return 1;
  }

  /* Each block's read-backs come after its writes: the lines depend on the order. */
  for (i = 0; i < sizeof channels / sizeof *channels; ++i) {
    /* The macro below takes c and call from this scope and pastes its first argument onto line_,
       so BY_CHANNEL(int, ea) with c = 1 labels the line ea(1). That argument must fit the export's
       return type: line_real would silently convert an integer. It expands to two statements, so
       it cannot be the unbraced body of an if or a loop. */
    const int32_t c = channels[i];
#define BY_CHANNEL(kind, name)                                  \
    snprintf(call, sizeof call, #name "(%" PRId32 ")", c);      \
    line_##kind(call, FN(name)(c))
    BY_CHANNEL(int, ea); BY_CHANNEL(text, nea); BY_CHANNEL(real, ead); BY_CHANNEL(text, nead);
    BY_CHANNEL(text, nsa); BY_CHANNEL(text, nsad); BY_CHANNEL(int, eb); BY_CHANNEL(text, neb);
    BY_CHANNEL(text, nsb);
    BY_CHANNEL(int, stdea); BY_CHANNEL(text, stdnea); BY_CHANNEL(real, stdead); BY_CHANNEL(text, stdnead);
    BY_CHANNEL(text, stdnsa); BY_CHANNEL(text, stdnsad); BY_CHANNEL(int, stdeb); BY_CHANNEL(text, stdneb);
    BY_CHANNEL(text, stdnsb);
    BY_CHANNEL(int, cea); BY_CHANNEL(text, cnea); BY_CHANNEL(real, cead); BY_CHANNEL(text, cnead);
    BY_CHANNEL(text, cnsa); BY_CHANNEL(text, cnsad); BY_CHANNEL(int, ceb); BY_CHANNEL(text, cneb);
    BY_CHANNEL(text, cnsb);
    for (j = 0; j < 3; ++j) {
      /* main.c expects sa(10000, 0) to return 50000 and rsa(0) then to give -15536, which is 50000
         - 65536. Five times 1000000000 no longer fits in int32_t, and -7000 covers the negative
         side. */
      const int32_t v = j == 0 ? 10000 : j == 1 ? 1000000000 : -7000;
#define WRITE(name, first, second)                                                    \
      snprintf(call, sizeof call, #name "(%" PRId32 ", %" PRId32 ")", first, second); \
      line_int(call, FN(name)(first, second))
      /* The three families write v, v + 1 and v + 2, so a read-back shows which write it holds.
         The c exports take the channel first, hence the swapped arguments. */
      WRITE(sa, v, c); BY_CHANNEL(int, rsa); BY_CHANNEL(int, stdrsa);
      WRITE(stdsa, v + 1, c); BY_CHANNEL(int, rsa);
      WRITE(csa, c, v + 2); BY_CHANNEL(int, stdrsa);
      WRITE(sb, v, c); BY_CHANNEL(int, rsb); BY_CHANNEL(int, stdrsb);
      WRITE(stdsb, v + 1, c); BY_CHANNEL(int, rsb);
      WRITE(csb, c, v + 2); BY_CHANNEL(int, stdrsb);
    }
    for (j = 0; j < sizeof values / sizeof *values; ++j) {
      const double v = values[j];
      /* Seventeen significant digits identify a double uniquely, so two different values never
         share a label. */
      snprintf(call, sizeof call, "sad(%.17g, %" PRId32 ")", v, c);
      line_real(call, FN(sad)(v, c));
      BY_CHANNEL(real, rsad);
      snprintf(call, sizeof call, "stdsad(%.17g, %" PRId32 ")", v, c);
      line_real(call, FN(stdsad)(v, c));
      BY_CHANNEL(real, stdrsad);
      snprintf(call, sizeof call, "csad(%" PRId32 ", %.17g)", c, v);
      line_real(call, FN(csad)(c, v));
      BY_CHANNEL(real, rsad);
    }
  }
  line_text("titre()", FN(titre)());
  line_text("detail()", FN(detail)());
  line_text("stdtitre()", FN(stdtitre)());
  line_text("stddetail()", FN(stddetail)());
  line_text("ctitre()", FN(ctitre)());
  line_text("cdetail()", FN(cdetail)());

  for (i = 0; i < sizeof real_channels / sizeof *real_channels; ++i) {
    const double c = real_channels[i];
#define BY_REAL(kind, name)                           \
    snprintf(call, sizeof call, #name "(%.17g)", c);  \
    line_##kind(call, FN(name)(c))
    BY_REAL(real, stdeadouble); BY_REAL(text, stdneadouble); BY_REAL(text, stdnsadouble);
    BY_REAL(real, stdebdouble); BY_REAL(text, stdnebdouble); BY_REAL(text, stdnsbdouble);
    BY_REAL(real, ceadouble); BY_REAL(text, cneadouble); BY_REAL(text, cnsadouble);
    BY_REAL(real, cebdouble); BY_REAL(text, cnebdouble); BY_REAL(text, cnsbdouble);
    for (j = 0; j < sizeof values / sizeof *values; ++j) {
      const double v = values[j];
#define REAL_WRITE(name, first, second)                                   \
      snprintf(call, sizeof call, #name "(%.17g, %.17g)", first, second); \
      line_real(call, FN(name)(first, second))
      REAL_WRITE(stdsadouble, v, c); BY_REAL(real, stdeadouble);
      /* Channel 0 is read whatever c is, so the line shows either a write that landed there or the
         earlier value left in place. */
      line_real("rsad(0)", FN(rsad)(0));
      REAL_WRITE(csadouble, c, v * 2);
      line_real("stdrsad(0)", FN(stdrsad)(0));
      REAL_WRITE(stdsbdouble, v, c);
      line_int("rsb(0)", FN(rsb)(0));
      /* No entry of real_channels rounds to 1; reading that channel too would reveal a write that
         landed on the wrong one. */
      line_int("rsb(1)", FN(rsb)(1));
      REAL_WRITE(csbdouble, c, -v);
      line_int("stdrsb(0)", FN(stdrsb)(0));
      line_int("stdrsb(1)", FN(stdrsb)(1));
    }
  }

  for (i = 0; i < sizeof texts / sizeof *texts; ++i) {
    const char *c = texts[i];
#define BY_TEXT(name)                                  \
    snprintf(call, sizeof call, #name "(\"%s\")", c);  \
    line_text(call, FN(name)(c))
    BY_TEXT(stdeadstr); BY_TEXT(stdneadstr); BY_TEXT(stdnsadstr); BY_TEXT(stdebstr); BY_TEXT(stdnebstr);
    BY_TEXT(stdnsbstr); BY_TEXT(ceadstr); BY_TEXT(cneadstr); BY_TEXT(cnsadstr); BY_TEXT(cebstr);
    BY_TEXT(cnebstr); BY_TEXT(cnsbstr);
    for (j = 0; j < sizeof value_texts / sizeof *value_texts; ++j) {
      const char *v = value_texts[j];
#define TEXT_WRITE(name, first, second)                                 \
      snprintf(call, sizeof call, #name "(\"%s\", \"%s\")", first, second); \
      line_text(call, FN(name)(first, second))
      /* The number is read back through the integer-channel export, which shows what was stored
         and not only the text returned. */
      TEXT_WRITE(stdsadstr, v, c); line_real("rsad(0)", FN(rsad)(0));
      TEXT_WRITE(csadstr, c, v); line_real("rsad(0)", FN(rsad)(0));
      TEXT_WRITE(stdsbstr, v, c); line_int("rsb(0)", FN(rsb)(0)); line_int("rsb(1)", FN(rsb)(1));
      TEXT_WRITE(csbstr, c, v); line_int("rsb(0)", FN(rsb)(0)); line_int("rsb(1)", FN(rsb)(1));
    }
  }
  /* The labels are spelled out because passing NULL to snprintf for %s is undefined. */
  line_text("stdeadstr(null)", FN(stdeadstr)(NULL));
  line_text("csbstr(null, null)", FN(csbstr)(NULL, NULL));

  if (argc == 3 && strcmp(argv[1], "--write") == 0) {
    /* Binary mode keeps Windows from turning \n into \r\n, so the file holds exactly the bytes
       compared later. */
    FILE *f = fopen(argv[2], "wb");
    /* fclose is checked too, since buffered bytes may fail to reach the disk only then. */
    if (!f || fwrite(out, 1, used, f) != used || fclose(f) != 0) {
      printf("cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    printf("usage: every_export EXPECTED | --write FILE\n");
    return 2;
  }
  {
    static char expected[1 << 18];
    size_t n, line = 1, at = 0;
    FILE *f = fopen(argv[1], "rb");
    if (!f) {
      printf("cannot read %s\n", argv[1]);
      return 1;
    }
    /* A longer file is cut at 262144 bytes, still one more than out can hold, so it cannot pass as
       equal. */
    n = fread(expected, 1, sizeof expected, f);
    fclose(f);
    while (at < n && at < used && expected[at] == out[at]) {
      if (out[at] == '\n') ++line;
      ++at;
    }
    /* Both ends must be reached together: a file that is only the beginning of the output, or the
       reverse, counts as a difference. */
    if (at == n && at == used) {
      /* line starts at 1 and moves on after each newline, so two matching lines leave it at 3. */
      printf("%lu calls, all as expected\n", (unsigned long)(line - 1));
      return 0;
    }
    {
      /* The difference may lie in mid-line; going back to the line's start prints the call with
         its result. If the expected file merely goes on longer, nothing is left to print. */
      size_t start = at;
      while (start > 0 && out[start - 1] != '\n') --start;
      printf("line %lu differs: got\n", (unsigned long)line);
      for (; start < used && out[start] != '\n'; ++start) putchar(out[start]);
      printf("\n");
    }
    return 1;
  }
}
