/* Loads the library named on the command line and exits: the cost of loading
 * it and nothing else. With no argument it loads nothing, which is the floor. */
#include <dlfcn.h>

int main(int argc, char **argv) {
    if (argc < 2) return 0;
    return dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) ? 0 : 1;
}
