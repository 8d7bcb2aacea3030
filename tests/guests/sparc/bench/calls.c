/* Calls deeper than the register windows: a binary recursion that swings
 * back and forth across the window boundary, a descent with many arguments
 * and a frame array, and mutual recursion through function pointers, so
 * that window overflow and underflow traps are a large part of the work. */
#include "bench.h"

static NOINLINE unsigned tree(unsigned depth, unsigned seed) {
  if (depth == 0)
    return seed * 2654435761u >> 7;
  unsigned left = tree(depth - 1, seed * 3 + 1);
  unsigned right = tree(depth - 1, seed ^ left);
  return left + (right << 1 | right >> 31);
}

static NOINLINE unsigned descend(unsigned depth, unsigned a, unsigned b,
                                 unsigned c, unsigned d, unsigned e,
                                 unsigned f, unsigned g) {
  volatile unsigned frame[6];
  for (unsigned k = 0; k < 6; ++k)
    frame[k] = a + k * b;
  unsigned below =
      depth ? descend(depth - 1, b, c, d, e, f, g, a + depth) : c ^ g;
  return below * 5 + frame[depth % 6] - f;
}

static unsigned ping(unsigned n, unsigned acc);
static unsigned pong(unsigned n, unsigned acc);
static unsigned (*volatile pingCall)(unsigned, unsigned) = ping;
static unsigned (*volatile pongCall)(unsigned, unsigned) = pong;
static unsigned ping(unsigned n, unsigned acc) {
  return n ? pongCall(n - 1, acc * 7 + n) + 1 : acc;
}
static unsigned pong(unsigned n, unsigned acc) {
  return n ? pingCall(n - 1, acc ^ (acc >> 3) ^ n) : acc;
}

static unsigned callsRound(unsigned sum, unsigned i) {
  sum += tree(9 + (i & 1), sum);
  sum ^= descend(12 + (sum & 3), i, sum, 3, 4, 5, 6, 7);
  return sum + ping(20 + (i & 7), sum);
}

const struct BenchKernel callsKernel = {"calls", 3, 0, callsRound, 0};
