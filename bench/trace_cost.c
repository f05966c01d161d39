/* The cost of a call through fictrace beside the direct call: trace_cost LIBRARY CALLS prints the nanoseconds per call of stdea(1), looped in calls(). */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef int32_t (*stdea_fn)(int32_t);

/* Where callgrind counts (--toggle-collect=calls). */
__attribute__((noinline)) int64_t calls(stdea_fn f, long n) {
  int64_t sum = 0;
  for (long i = 0; i < n; ++i) sum += f(1);
  return sum;
}

int main(int argc, char **argv) {
  void *library;
  stdea_fn f;
  long n;
  struct timespec a, b;
  int64_t sum;
  if (argc != 3 || !(library = dlopen(argv[1], RTLD_NOW)) || !(f = (stdea_fn)dlsym(library, "stdea"))) {
    fprintf(stderr, "usage: trace_cost LIBRARY CALLS\n");
    return 2;
  }
  n = atol(argv[2]);
  f(1); /* the first call binds what a later one needs */
  clock_gettime(CLOCK_MONOTONIC, &a);
  sum = calls(f, n);
  clock_gettime(CLOCK_MONOTONIC, &b);
  if (sum != 11 * (int64_t)n) {
    fprintf(stderr, "wrong result\n");
    return 2;
  }
  printf("%.1f\n", ((double)(b.tv_sec - a.tv_sec) * 1e9 + (double)(b.tv_nsec - a.tv_nsec)) / (double)n);
  return 0;
}
