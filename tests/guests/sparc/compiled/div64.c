/* 64-bit division and remainder, signed and unsigned, which the compiler
 * hands to the libgcc helpers (__udivdi3, __divdi3, __umoddi3, __moddi3,
 * see divdi3.c), and 64-bit multiplies and shifts done inline; operands
 * from volatile data. */
#include "sig.h"

struct Pair {
  unsigned long long a, b;
};

static volatile struct Pair pairs[] = {
    {100, 7},
    {0xffffffffffffffffull, 1},
    {0xffffffffffffffffull, 0xffffffffull},
    {0x123456789abcdef0ull, 0x100000000ull},
    {0x123456789abcdef0ull, 0x0fedcba9ull},
    {0x8000000000000000ull, 0xffffffffffffffffull},
    {0x8000000000000000ull, 3},
    {0xfffffffffffffff9ull, 2},
    {1000000000000000000ull, 999999999989ull},
    {5, 0x123456789ull},
    {0x7fffffffffffffffull, 0x7fffffffffffffffull},
    {0xdeadbeefcafebabeull, 0xfeedfacefull},
};

/* " name=hhhhhhhh:llllllll" */
static void put64(const char *name, unsigned long long v) {
  sigHex8(name, (unsigned)(v >> 32));
  sigPutc(':');
  for (int shift = 28; shift >= 0; shift -= 4)
    sigPutc("0123456789abcdef"[((unsigned)v >> shift) & 15]);
}

int main(void) {
  unsigned long long mulSum = 0;
  for (unsigned i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
    unsigned long long a = pairs[i].a, b = pairs[i].b;
    long long sa = (long long)a, sb = (long long)b;
    sigPuts("pair");
    sigDec("i", i);
    put64("uq", a / b);
    put64("ur", a % b);
    if (!(sa == (long long)0x8000000000000000ull && sb == -1)) {
      put64("sq", (unsigned long long)(sa / sb));
      put64("sr", (unsigned long long)(sa % sb));
    }
    sigEnd();
    mulSum = mulSum * 0x100000001b3ull + a * b + (a >> (b & 63)) +
             (unsigned long long)(sa >> (b & 63)) + (a << (i & 63));
  }
  sigPuts("mul_shift");
  put64("sum", mulSum);
  sigEnd();
  return 0;
}
