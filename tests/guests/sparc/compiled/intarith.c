/* Integer arithmetic as compiled C uses it: multiplies and divides of
 * every sign, remainders, shifts, bit operations and comparisons, folded
 * into checksums; the operands come from volatile data so that the
 * compiler cannot work the results out. */
#include "sig.h"

/* Applies each operation to every ordered pair of these values, with one checksum per group of
   operations, so that a mismatch points to the kind of instruction at fault. Three small loops
   follow, a gcd, a prime sieve and Collatz sequences, which use remainders, shifts and branches on
   data. */
static volatile int values[] = {0,          1,   -1,    7,    -7,   13,
                                1000000007, -42, 65535, -65536, 0x7fffffff,
                                (int)0x80000000u};
#define N (sizeof(values) / sizeof(values[0]))

static unsigned mix(unsigned h, unsigned v) { return (h ^ v) * 16777619u; }

static unsigned gcd(unsigned a, unsigned b) {
  while (b) {
    unsigned t = a % b;
    a = b;
    b = t;
  }
  return a;
}

static unsigned sieve(unsigned limit) {
  /* The table is static and is not cleared between calls; limit must not exceed its 10000 entries. */
  static unsigned char composite[10000];
  unsigned count = 0;
  for (unsigned i = 2; i < limit; ++i) {
    if (composite[i])
      continue;
    ++count;
    /* Multiples below i * i have a smaller prime factor and are marked already. */
    for (unsigned j = i * i; j < limit; j += i)
      composite[j] = 1;
  }
  return count;
}

static unsigned collatzSteps(unsigned n) {
  unsigned steps = 0;
  /* n must not be 0, which would halve to 0 forever; 1 takes no steps, and 6 takes 8. */
  while (n != 1) {
    n = (n & 1) ? 3 * n + 1 : n / 2;
    ++steps;
  }
  return steps;
}

int main(void) {
  unsigned add = 2166136261u, mul = 2166136261u, div = 2166136261u,
           bits = 2166136261u, cmp = 0;
  for (unsigned i = 0; i < N; ++i)
    for (unsigned j = 0; j < N; ++j) {
      int a = values[i], b = values[j];
      unsigned ua = (unsigned)a, ub = (unsigned)b;
      add = mix(add, ua + ub);
      add = mix(add, ua - ub);
      mul = mix(mul, ua * ub);
      /* The high words differ by sign: for -1 times -1 the signed one is 0, the unsigned one
         0xfffffffe. */
      mul = mix(mul, (unsigned)((long long)a * b >> 32));
      mul = mix(mul, (unsigned)((unsigned long long)ua * ub >> 32));
      if (b != 0) {
        div = mix(div, ua / ub);
        div = mix(div, ua % ub);
        /* The quotient 2^31 does not fit an int, so this pair is left out of the signed division. */
        if (!(a == (int)0x80000000u && b == -1)) {
          div = mix(div, (unsigned)(a / b));
          div = mix(div, (unsigned)(a % b));
        }
      }
      /* The mask keeps the count within 0 to 31, as C requires; -42 shifts by 22. */
      bits = mix(bits, ua << (ub & 31));
      bits = mix(bits, ua >> (ub & 31));
      bits = mix(bits, (unsigned)(a >> (ub & 31)));
      bits = mix(bits, (ua & ub) ^ (ua | ~ub));
      /* -1 against 1 adds 1 (less only as signed), 1 against -1 adds 2 (less only as unsigned). */
      cmp = cmp * 3 + (a < b) + 2 * (ua < ub);
    }
  sigPuts("intarith");
  sigHex8("add", add);
  sigHex8("mul", mul);
  sigHex8("div", div);
  sigHex8("bits", bits);
  sigHex8("cmp", cmp);
  sigEnd();
  sigPuts("gcd");
  /* gcd(1071, 462) is 21, so the common factor makes this 21000063. */
  sigDec("a", gcd(1071u * 1000003u, 462u * 1000003u));
  sigDec("b", gcd(values[6], values[8]));
  sigEnd();
  sigPuts("primes");
  sigDec("below_10000", sieve(10000));
  sigEnd();
  unsigned longest = 0, at = 0;
  for (unsigned n = 1; n < 3000; ++n) {
    unsigned s = collatzSteps(n);
    /* The strict compare keeps the smallest start among equally long sequences. */
    if (s > longest) {
      longest = s;
      at = n;
    }
  }
  sigPuts("collatz");
  sigDec("start", at);
  sigDec("steps", longest);
  sigEnd();
  return 0;
}
