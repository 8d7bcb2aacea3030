/* The iteration count and the report line of the benchmark guests, and the
 * block copy and fill that the compiler calls for structure assignments. */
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
