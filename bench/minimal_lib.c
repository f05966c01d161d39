/* The least a library of one export can be: what loading costs when there is
 * next to nothing to load. */
__attribute__((visibility("default"))) int stdsa(int value, int channel) {
    return channel == 0 ? value * 5 : -777;
}
