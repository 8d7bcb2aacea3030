/* Hard floating point as compiled C uses it: single and double arithmetic,
 * square roots, conversions between integers, floats and doubles, compares
 * and a few series; results are printed as their bit patterns. */
#include "sig.h"

/* Runs every pair of table values through the arithmetic and compares, then each value through
   square roots and conversions, and folds the result bits into running hashes, so that one wrong
   bit anywhere changes a printed word. The two series at the end instead carry each rounding on
   into the next addition. The volatile tables make the operands real loads. */
static volatile double dv[] = {1.0, -2.5, 3.141592653589793, 1e-300, 1e300,
                               0.1, -0.0, 123456789.125};
/* The last entry, 2^24 + 1, has no single-precision form and is stored as 16777216. */
static volatile float fv[] = {1.0f, -2.5f, 3.1415927f, 1e-30f, 1e30f, 0.1f,
                              -0.0f, 16777217.0f};
#define N 8

static unsigned mix(unsigned h, unsigned v) { return (h ^ v) * 16777619u; }

static unsigned bitsOfFloat(float f) {
  /* The union reads the bits without converting the value, so -0.0 and 0.0 hash differently. */
  union {
    float f;
    unsigned u;
  } u = {f};
  return u.u;
}

static unsigned long long bitsOfDouble(double d) {
  union {
    double d;
    unsigned long long u;
  } u = {d};
  return u.u;
}

static unsigned mixDouble(unsigned h, double d) {
  unsigned long long bits = bitsOfDouble(d);
  return mix(mix(h, (unsigned)(bits >> 32)), (unsigned)bits);
}

/* " name=hhhhhhhh:llllllll" */
static void putDouble(const char *name, double d) {
  unsigned long long bits = bitsOfDouble(d);
  sigHex8(name, (unsigned)(bits >> 32));
  sigPutc(':');
  for (int shift = 28; shift >= 0; shift -= 4)
    sigPutc("0123456789abcdef"[((unsigned)bits >> shift) & 15]);
}

int main(void) {
  unsigned hd = 2166136261u, hf = 2166136261u, hc = 2166136261u;
  for (unsigned i = 0; i < N; ++i)
    for (unsigned j = 0; j < N; ++j) {
      double a = dv[i], b = dv[j];
      float fa = fv[i], fb = fv[j];
      hd = mixDouble(hd, a + b);
      hd = mixDouble(hd, a - b);
      hd = mixDouble(hd, a * b);
      /* -0.0 compares equal to 0.0, so the table's negative zero is skipped as a divisor too. */
      if (b != 0.0)
        hd = mixDouble(hd, a / b);
      hf = mix(hf, bitsOfFloat(fa + fb));
      hf = mix(hf, bitsOfFloat(fa * fb));
      if (fb != 0.0f)
        hf = mix(hf, bitsOfFloat(fa / fb));
      /* Each pair adds 1, 2 or 4 for less, equal or greater, the last taken from the
         single-precision compare. */
      hc = hc * 5 + (a < b) + 2 * (a == b) + 4 * (fa > fb);
    }
  sigPuts("arith");
  sigHex8("double", hd);
  sigHex8("single", hf);
  sigHex8("compare", hc);
  sigEnd();

  unsigned hs = 2166136261u, hv = 2166136261u;
  for (unsigned i = 0; i < N; ++i) {
    /* -0.0 is not below 0, so it keeps its sign and reaches the square root as -0.0. */
    double a = dv[i] < 0 ? -dv[i] : dv[i];
    float fa = fv[i] < 0 ? -fv[i] : fv[i];
    hs = mixDouble(hs, __builtin_sqrt(a));
    hs = mix(hs, bitsOfFloat(__builtin_sqrtf(fa)));
    hv = mix(hv, (unsigned)(int)dv[i]);
    hv = mix(hv, (unsigned)(int)fv[i]);
    hv = mix(hv, bitsOfFloat((float)dv[i]));
    hv = mixDouble(hv, (double)fv[i]);
    /* The unsigned subtraction wraps for small i and the cast makes it negative: i = 0 gives
       -5000000, i = 5 gives 15. */
    hv = mixDouble(hv, (double)(int)(i * 1000003u - 5000000u));
    /* From 2^24 up a float holds only even integers here: i = 2 gives 18777221, which rounds to
       18777220. */
    hv = mix(hv, bitsOfFloat((float)(int)(i * 1000003u + 16777215u)));
  }
  sigPuts("sqrt_convert");
  sigHex8("sqrt", hs);
  sigHex8("convert", hv);
  sigEnd();

  /* Leibniz series for pi and a harmonic sum in single precision. */
  double pi = 0.0;
  /* The terms run 4, -4/3, 4/5 and so on; after 20000 of them the sum is still about 0.00005 below
     pi. */
  for (int k = 0; k < 20000; ++k)
    pi += (k & 1 ? -4.0 : 4.0) / (2 * k + 1);
  float harmonic = 0.0f;
  for (int k = 1; k <= 5000; ++k)
    harmonic += 1.0f / (float)k;
  sigPuts("series");
  putDouble("pi", pi);
  sigHex8("harmonic", bitsOfFloat(harmonic));
  sigEnd();
  return 0;
}
