/* The cheapest export there can be: the floor that the library's exports are
 * measured against when called through a resolved pointer. */
__attribute__((visibility("default"))) int nop(int x) { return x; }
