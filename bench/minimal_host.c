/* The least a host can do for one call, as the exerciser does it: load the
 * library by path, resolve the exerciser's 72 names, call stdsa(100, 0),
 * print the result as the exerciser prints an integer, unload. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static const char *const names[72] = {
    "ea", "nea", "nead", "ead", "sa", "nsa", "rsa", "sad", "nsad", "rsad", "eb", "neb", "sb",
    "nsb", "rsb", "detail", "titre", "stddetail", "cdetail", "stdtitre", "ctitre", "stdea", "cea",
    "stdnea", "cnea", "stdead", "cead", "stdnead", "cnead", "stdeadouble", "ceadouble", "stdsa",
    "csa", "stdnsa", "cnsa", "stdrsa", "crsa", "stdsad", "csad", "stdnsad", "cnsad", "stdrsad",
    "crsad", "stdeb", "ceb", "stdneb", "cneb", "stdsb", "csb", "stdnsb", "cnsb", "stdrsb", "crsb",
    "stdeas", "stdsas", "stdrsas", "stdeadstr", "stdneadstr", "stdsadstr", "stdnsadstr",
    "stdebstr", "stdnebstr", "stdsbstr", "stdnsbstr", "ceadstr", "cneadstr", "csadstr",
    "cnsadstr", "cebstr", "cnebstr", "csbstr", "cnsbstr"};

enum { kStdsa = 31 };

int main(int argc, char **argv) {
    void *bindings[72];
    int32_t (*stdsa)(int32_t, int32_t);
    void *lib;
    int i;
    if (argc < 2) return 2;
    lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 1;
    for (i = 0; i < 72; ++i) bindings[i] = dlsym(lib, names[i]);
    if (!bindings[kStdsa]) return 1;
    memcpy(&stdsa, &bindings[kStdsa], sizeof stdsa);
    /* The low 16 bits, unsigned, as the exerciser prints an integer result. */
    printf("%u\r\n", (unsigned)(uint16_t)stdsa(100, 0));
    dlclose(lib);
    return 0;
}
