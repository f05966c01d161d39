/* The least a host can do for one fictcall command: load the library by
 * path, look up the command's one export, call it with the command line's
 * numbers (11 and 22 when absent) or texts, print the result as fictcall
 * prints it, unload. Knows the commands stdsa, csadstr and nea. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
    const char *first = argc > 3 ? argv[3] : "11", *second = argc > 4 ? argv[4] : "22";
    void *lib, *fn;
    if (argc < 3) return 2;
    lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 1;
    fn = dlsym(lib, argv[2]);
    if (!fn) return 1;
    if (strcmp(argv[2], "stdsa") == 0) {
        int32_t (*stdsa)(int32_t, int32_t);
        memcpy(&stdsa, &fn, sizeof fn);
        /* The low 16 bits, unsigned, as fictcall prints an integer result. */
        printf("%u\r\n", (unsigned)(uint16_t)stdsa(atoi(first), atoi(second)));
    } else if (strcmp(argv[2], "csadstr") == 0) {
        const char *(*csadstr)(const char *, const char *);
        memcpy(&csadstr, &fn, sizeof fn);
        printf("%s\r\n", csadstr(first, second));
    } else if (strcmp(argv[2], "nea") == 0) {
        const char *(*nea)(int32_t);
        memcpy(&nea, &fn, sizeof fn);
        printf("%s\r\n", nea(atoi(first)));
    } else {
        return 2;
    }
    dlclose(lib);
    return 0;
}
