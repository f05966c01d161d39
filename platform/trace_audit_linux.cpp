// The dynamic loader's audit module that the launcher names in LD_AUDIT: a host's load of the real library, by path or by name, maps the tracing library instead; the tracing library's own loads go where they ask.
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

// The cookie of the tracing library, once it is mapped, points here.
char proxy_mark;

// The names the loader was sent to the tracing library for: a place found on
// a search path keeps its own name as the object's, though the tracing
// library's file is what it maps.
char redirected[16][512];
unsigned redirected_count;

void remember(const char *name) {
  if (redirected_count == 16 || strlen(name) >= sizeof redirected[0]) return;
  strcpy(redirected[redirected_count++], name);
}

bool was_redirected(const char *name) {
  for (unsigned i = 0; i < redirected_count; ++i)
    if (strcmp(redirected[i], name) == 0) return true;
  return false;
}

bool same_file(const char *a, const char *b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

const char *base_name(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

extern "C" {

unsigned int la_version(unsigned int version) { return version < LAV_CURRENT ? version : LAV_CURRENT; }

unsigned int la_objopen(struct link_map *map, Lmid_t, uintptr_t *cookie) {
  const char *proxy = getenv("FICTRACE_REDIRECT_TO");
  if (proxy && map->l_name && map->l_name[0] &&
      (strcmp(map->l_name, proxy) == 0 || was_redirected(map->l_name) || same_file(map->l_name, proxy)))
    *cookie = reinterpret_cast<uintptr_t>(&proxy_mark);
  return 0;  // no symbol bindings to watch
}

char *la_objsearch(const char *name, uintptr_t *cookie, unsigned int flag) {
  const char *real = getenv("FICTRACE_REDIRECT_FROM");
  const char *proxy = getenv("FICTRACE_REDIRECT_TO");
  if (!real || !proxy || *cookie == reinterpret_cast<uintptr_t>(&proxy_mark)) return const_cast<char *>(name);
  // A bare name is the real library's when its file name is that name; a
  // path, or a place the loader's search tries, when it is the same file.
  const bool by_name = flag == LA_SER_ORIG && !strchr(name, '/') && strcmp(name, base_name(real)) == 0;
  if (by_name || strcmp(name, real) == 0 || (strchr(name, '/') && same_file(name, real))) {
    remember(name);
    return const_cast<char *>(proxy);
  }
  return const_cast<char *>(name);
}

}  // extern "C"
