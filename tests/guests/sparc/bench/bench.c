/* The iteration count, main and report line of the benchmark guests, and
 * the block copy and fill that the compiler calls for structure
 * assignments. */
#include "bench.h"

volatile unsigned benchIterations = ITERATIONS;

void benchReport(const char *name, unsigned checksum) {
  sigPuts(name);
  sigDec("iterations", benchIterations);
  sigHex8("checksum", checksum);
  sigDec("overflows", sigWindowTraps.overflows);
  sigDec("underflows", sigWindowTraps.underflows);
  sigTrapReport();
  sigEnd();
}

int main(void) {
  const struct BenchKernel *kernel = &BENCH_KERNEL;
  unsigned sum = kernel->checksum;
  if (kernel->setup)
    kernel->setup();
  for (unsigned i = 0, n = benchIterations; i < n; ++i)
    sum = kernel->round(sum, i);
  if (kernel->finish)
    sum = kernel->finish(sum);
  benchReport(kernel->name, sum);
  return 0;
}

void *memcpy(void *to, const void *from, __SIZE_TYPE__ n) {
  unsigned char *d = to;
  const unsigned char *s = from;
  while (n--)
    *d++ = *s++;
  return to;
}

void *memset(void *to, int c, __SIZE_TYPE__ n) {
  unsigned char *d = to;
  while (n--)
    *d++ = (unsigned char)c;
  return to;
}
