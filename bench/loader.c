/* Loads the library named on the command line and unloads it: the cost of
 * loading it and nothing else. Given a path where there is no file, the same
 * process whose dlopen finds nothing: the floor that the cost of a load is
 * counted from. Exits 0 after a load, 1 when nothing was loaded. */
#include <dlfcn.h>

int main(int argc, char **argv) {
    void *lib;
    if (argc < 2) return 2;
    lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 1;
    dlclose(lib);
    return 0;
}
