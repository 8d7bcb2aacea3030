/* The integer helpers that the compiler calls, written for the processor
 * at hand: the 32-bit libgcc of the sparc64 tool chain is V8+ code
 * (RETURN, MOVcc, SRLX, UMUL, UDIV) that neither a V8 nor a V7 processor
 * can run.
 *
 * The 64-bit division helpers (__udivdi3, __umoddi3, __divdi3, __moddi3,
 * with libgcc's interface): on V8, divisors below 2^32 use the 64-by-32
 * UDIV with the high word in Y; larger ones, and every divisor on V7,
 * shift and subtract. A zero divisor traps: UDIV's division_by_zero
 * (0x2a) on V8, the division-by-zero software trap "ta 2" on V7.
 *
 * V7 has no multiply or divide instruction, so for it the 32-bit helpers
 * (.umul, .udiv, .urem, .div, .rem: arguments in %o0 and %o1, the result
 * in %o0) and the 64-bit multiply __muldi3 are here too, as shift-and-add
 * and shift-and-subtract loops. */

unsigned long long __udivdi3(unsigned long long n, unsigned long long d);
unsigned long long __umoddi3(unsigned long long n, unsigned long long d);
long long __divdi3(long long n, long long d);
long long __moddi3(long long n, long long d);

#ifndef __sparc_v8__
/* The division-by-zero software trap of the SPARC ABI. */
static void divisionByZero(void) { __asm__ volatile("ta 2"); }
#endif

#ifdef __sparc_v8__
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
#endif

static unsigned long long divideUnsigned(unsigned long long n,
                                         unsigned long long d,
                                         unsigned long long *remainder) {
  if (d == 0) {
    *remainder = 0;
#ifdef __sparc_v8__
    unsigned nLow = (unsigned)n, dLow = (unsigned)d;
    return nLow / dLow;
#else
    divisionByZero();
    return 0;
#endif
  }
#ifdef __sparc_v8__
  if ((d >> 32) == 0) {
    unsigned nHigh = (unsigned)(n >> 32), nLow = (unsigned)n;
    unsigned dLow = (unsigned)d, r;
    unsigned qHigh = nHigh / dLow;
    unsigned qLow = divideWide(nHigh - qHigh * dLow, nLow, dLow, &r);
    *remainder = r;
    return ((unsigned long long)qHigh << 32) | qLow;
  }
#endif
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

#ifndef __sparc_v8__
long long __muldi3(long long a, long long b);
unsigned multiplyWord(unsigned a, unsigned b) __asm__(".umul");
unsigned divideUnsignedWord(unsigned n, unsigned d) __asm__(".udiv");
unsigned remainderUnsignedWord(unsigned n, unsigned d) __asm__(".urem");
int divideWord(int n, int d) __asm__(".div");
int remainderWord(int n, int d) __asm__(".rem");

/* The low 32 bits of the product, signed or not. */
unsigned multiplyWord(unsigned a, unsigned b) {
  unsigned product = 0;
  for (; b; b >>= 1, a <<= 1)
    if (b & 1)
      product += a;
  return product;
}

/* The low 64 bits of the product, which V8 code computes inline. */
long long __muldi3(long long a, long long b) {
  unsigned long long x = (unsigned long long)a, y = (unsigned long long)b;
  unsigned long long product = 0;
  for (; y; y >>= 1, x <<= 1)
    if (y & 1)
      product += x;
  return (long long)product;
}

/* n / d and n % d; a zero divisor raises the division-by-zero software
 * trap and gives 0. */
static unsigned divideWordUnsigned(unsigned n, unsigned d,
                                   unsigned *remainder) {
  if (d == 0) {
    divisionByZero();
    *remainder = 0;
    return 0;
  }
  unsigned q = 0, r = 0;
  for (int bit = 31; bit >= 0; --bit) {
    unsigned carry = r >> 31;
    r = (r << 1) | ((n >> bit) & 1);
    if (carry || r >= d) {
      r -= d;
      q |= 1u << bit;
    }
  }
  *remainder = r;
  return q;
}

unsigned divideUnsignedWord(unsigned n, unsigned d) {
  unsigned r;
  return divideWordUnsigned(n, d, &r);
}

unsigned remainderUnsignedWord(unsigned n, unsigned d) {
  unsigned r;
  divideWordUnsigned(n, d, &r);
  return r;
}

static unsigned magnitudeWord(int v) {
  return v < 0 ? -(unsigned)v : (unsigned)v;
}

int divideWord(int n, int d) {
  unsigned r;
  unsigned q = divideWordUnsigned(magnitudeWord(n), magnitudeWord(d), &r);
  return (int)(((n < 0) != (d < 0)) ? -q : q);
}

int remainderWord(int n, int d) {
  unsigned r;
  divideWordUnsigned(magnitudeWord(n), magnitudeWord(d), &r);
  return (int)(n < 0 ? -r : r);
}
#endif
