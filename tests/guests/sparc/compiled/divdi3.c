/* The 64-bit division helpers that the compiler calls (__udivdi3,
 * __umoddi3, __divdi3, __moddi3, with libgcc's interface), written for
 * SPARC V8: the 32-bit libgcc of the sparc64 tool chain is V8+ code
 * (RETURN, MOVcc, SRLX) that a LEON3 cannot run. Divisors below 2^32 use
 * the 64-by-32 UDIV with the high word in Y; larger ones shift and
 * subtract. A zero divisor ends in UDIV by zero, trap 0x2a. */

unsigned long long __udivdi3(unsigned long long n, unsigned long long d);
unsigned long long __umoddi3(unsigned long long n, unsigned long long d);
long long __divdi3(long long n, long long d);
long long __moddi3(long long n, long long d);

/* (high:low) / d with high < d, so that the quotient fits 32 bits. */
static unsigned divideWide(unsigned high, unsigned low, unsigned d,
                           unsigned *remainder) {
  unsigned q;
  __asm__("wr %1, %%y\n\tnop\n\tnop\n\tnop\n\tudiv %2, %3, %0"
          : "=r"(q)
          : "r"(high), "r"(low), "r"(d));
  *remainder = low - q * d;
  return q;
}

static unsigned long long divideUnsigned(unsigned long long n,
                                         unsigned long long d,
                                         unsigned long long *remainder) {
  unsigned nHigh = (unsigned)(n >> 32), nLow = (unsigned)n;
  if ((d >> 32) == 0) {
    unsigned dLow = (unsigned)d, r;
    if (dLow == 0) {
      *remainder = 0;
      return nLow / dLow;
    }
    unsigned qHigh = nHigh / dLow;
    unsigned qLow = divideWide(nHigh - qHigh * dLow, nLow, dLow, &r);
    *remainder = r;
    return ((unsigned long long)qHigh << 32) | qLow;
  }
  unsigned long long q = 0, r = 0;
  for (int bit = 0; bit < 64; ++bit) {
    r = (r << 1) | (n >> 63);
    n <<= 1;
    q <<= 1;
    if (r >= d) {
      r -= d;
      q |= 1;
    }
  }
  *remainder = r;
  return q;
}

unsigned long long __udivdi3(unsigned long long n, unsigned long long d) {
  unsigned long long r;
  return divideUnsigned(n, d, &r);
}

unsigned long long __umoddi3(unsigned long long n, unsigned long long d) {
  unsigned long long r;
  divideUnsigned(n, d, &r);
  return r;
}

static unsigned long long magnitude(long long v) {
  return v < 0 ? -(unsigned long long)v : (unsigned long long)v;
}

/* The quotient rounds toward zero; the remainder has the dividend's sign. */
long long __divdi3(long long n, long long d) {
  unsigned long long r;
  unsigned long long q = divideUnsigned(magnitude(n), magnitude(d), &r);
  return (long long)(((n < 0) != (d < 0)) ? -q : q);
}

long long __moddi3(long long n, long long d) {
  unsigned long long r;
  divideUnsigned(magnitude(n), magnitude(d), &r);
  return (long long)(n < 0 ? -r : r);
}
