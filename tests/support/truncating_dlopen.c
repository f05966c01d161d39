/* Preloaded into fictcall: cuts the file to its first 4096 bytes as dlopen
   is called, after the program's own check of it, so that the loader maps
   segments that lie past the file's end. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <unistd.h>

void *dlopen(const char *path, int flags) {
  void *(*next)(const char *, int) = (void *(*)(const char *, int))dlsym(RTLD_NEXT, "dlopen");
  if (path && truncate(path, 4096) != 0) return NULL;
  return next(path, flags);
}
