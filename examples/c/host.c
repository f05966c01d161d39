/* A C host of fictdev: a few exports of the plain, std and c families and a
 * text variant, linked at build time through <fictdev.h>. The library's texts
 * are Windows-1252 bytes; iconv(3) turns them into UTF-8 for printing.
 *   cc host.c $(pkg-config --cflags --libs fictdev) -o host && ./host */
#include <fictdev.h>

#include <iconv.h>
#include <stdio.h>
#include <string.h>

/* text, Windows-1252, as UTF-8 in out. */
static const char *utf8(const char *text, char *out, size_t size) {
  char copy[256];
  char *in = copy, *to = out;
  size_t in_left = strlen(text), out_left = size - 1;
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
  if (cd == (iconv_t)-1 || in_left >= sizeof copy) return "?";
  memcpy(copy, text, in_left + 1);
  if (iconv(cd, &in, &in_left, &to, &out_left) == (size_t)-1) to = out;
  *to = '\0';
  iconv_close(cd);
  return out;
}

int main(void) {
  char buffer[512];
  const char *name;

  printf("stdsa(100, 0) = %d\n", (int)stdsa(100, 0));
  printf("stdrsa(0) = %d\n", (int)stdrsa(0));
  printf("ea(2) = %d\n", (int)ea(2));
  printf("csad(0, 11.0) = %.17g\n", csad(0, 11.0));
  /* Text arguments are plain C strings: digits are the same bytes in every code page. */
  printf("csadstr(\"0\", \"3\") = \"%s\"\n", csadstr("0", "3"));
  /* The pointer is the library's: read it, never free it. */
  name = stdnea(1);
  printf("stdnea(1) = \"%s\" (%u bytes)\n", utf8(name, buffer, sizeof buffer), (unsigned)strlen(name));
  return 0;
}
