/* Deep recursion through the window traps: every call beyond the seven
 * windows in use spills one and every return below them fills one, so the
 * results are right only if the trap table saves and restores windows
 * exactly. Counts of both traps are part of the signature. */
#include "sig.h"

static volatile unsigned depthInput = 3000;

/* The recursive calls go through volatile pointers, so that the compiler
 * cannot turn them into loops. */
static unsigned sumTo(unsigned n);
static unsigned (*volatile sumToCall)(unsigned) = sumTo;
static unsigned sumTo(unsigned n) { return n ? n + sumToCall(n - 1) : 0; }

static __attribute__((noinline)) unsigned ackermann(unsigned m, unsigned n) {
  if (m == 0)
    return n + 1;
  if (n == 0)
    return ackermann(m - 1, 1);
  return ackermann(m - 1, ackermann(m, n - 1));
}

static int isEven(unsigned n);
static int isOdd(unsigned n);
static int (*volatile isEvenCall)(unsigned) = isEven;
static int (*volatile isOddCall)(unsigned) = isOdd;
static int isEven(unsigned n) { return n == 0 ? 1 : isOddCall(n - 1); }
static int isOdd(unsigned n) { return n == 0 ? 0 : isEvenCall(n - 1); }

/* Eight arguments: the last two travel on the stack. */
typedef unsigned ManyArgs(unsigned, unsigned, unsigned, unsigned, unsigned,
                          unsigned, unsigned, unsigned);
static ManyArgs manyArgs;
static ManyArgs *volatile manyArgsCall = manyArgs;
static unsigned manyArgs(unsigned depth, unsigned a, unsigned b, unsigned c,
                         unsigned d, unsigned e, unsigned f, unsigned g) {
  if (depth == 0)
    return a ^ b ^ c ^ d ^ e ^ f ^ g;
  unsigned inner = manyArgsCall(depth - 1, b, c, d, e, f, g, a * 33 + depth);
  return inner * 31 + a - g;
}

/* A frame with a local array that is written before and read after the
 * call. */
static __attribute__((noinline)) unsigned framed(unsigned depth) {
  volatile unsigned local[16];
  for (unsigned i = 0; i < 16; ++i)
    local[i] = depth * 16 + i;
  unsigned below = depth ? framed(depth - 1) : 0;
  unsigned sum = below;
  for (unsigned i = 0; i < 16; ++i)
    sum += local[i] ^ i;
  return sum;
}

static void report(const char *name, unsigned value) {
  sigPuts(name);
  sigDec("result", value);
  sigDec("overflows", sigWindowTraps.overflows);
  sigDec("underflows", sigWindowTraps.underflows);
  sigEnd();
  sigWindowTraps.overflows = sigWindowTraps.underflows = 0;
}

int main(void) {
  sigWindowTraps.overflows = sigWindowTraps.underflows = 0;
  report("sum_to", sumTo(depthInput));
  report("ackermann_3_5", ackermann(3, 5));
  report("even_odd", (unsigned)(isEven(depthInput) * 2 + isOdd(depthInput + 1)));
  report("many_args", manyArgs(500, 1, 2, 3, 4, 5, 6, 7));
  report("framed", framed(200));
  return 0;
}
