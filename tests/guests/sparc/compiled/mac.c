/* Multiply-accumulate from C through inline assembly: dot products of
 * 16-bit vectors summed by SMAC and UMAC in the 40-bit accumulator (Y bits
 * 7..0 and %asr18), each printed next to the same sum computed in C and
 * wrapped to 40 bits. */
#include "sig.h"

static const short as[] = {1,     -2,   3,    -4,    32767, -32768, 1000,
                           -1000, 1234, -4321, 7,     0,      -1,     30000};
static const short bs[] = {-5,    6,   -7,    8,    32767, -32768, -1000,
                           -1000, 999, 12345, -7,   25,     -1,     30000};
static const unsigned short ua[] = {65535, 1, 40000, 12345, 65535, 2, 3};
static const unsigned short ub[] = {65535, 65535, 50000, 54321, 65535, 3, 4};

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

/* Sets the accumulator to Start, accumulates the n pairs of the table
 * with SMAC (or UMAC), and returns Y bits 7..0 : %asr18 with bit 63 set
 * when the last rd equalled %asr18. */
static unsigned long long accumulate(unsigned long long start, int isSigned,
                                     unsigned n) {
  unsigned high = (unsigned)(start >> 32) & 0xff, low = (unsigned)start, r = 0;
  __asm__ volatile("wr %0, %%y\n\twr %1, %%asr18\n\tnop\n\tnop\n\tnop"
                   :
                   : "r"(high), "r"(low));
  for (unsigned i = 0; i < n; ++i) {
    if (isSigned)
      __asm__ volatile("smac %1, %2, %0"
                       : "+r"(r)
                       : "r"((int)as[i]), "r"((int)bs[i]));
    else
      __asm__ volatile("umac %1, %2, %0"
                       : "+r"(r)
                       : "r"((unsigned)ua[i]), "r"((unsigned)ub[i]));
  }
  __asm__ volatile("rd %%y, %0\n\trd %%asr18, %1" : "=r"(high), "=r"(low));
  return ((unsigned long long)(r == low) << 63) |
         ((unsigned long long)high << 32) | low;
}

#define MASK40 0xffffffffffull

/* " name=yy:aaaaaaaa" of an accumulator. */
static void putAcc(const char *name, unsigned long long acc) {
  sigHex2(name, (unsigned)(acc >> 32) & 0xff);
  sigPutc(':');
  for (int shift = 28; shift >= 0; shift -= 4)
    sigPutc("0123456789abcdef"[((unsigned)acc >> shift) & 15]);
}

int main(void) {
  static const unsigned long long starts[] = {0, 0xffffffff00ull,
                                              0x7fffffff00ull, 0x8000000000ull};
  for (unsigned s = 0; s < COUNT(starts); ++s) {
    long long sum = (long long)starts[s];
    unsigned long long usum = starts[s];
    for (unsigned i = 0; i < COUNT(as); ++i)
      sum += (long long)as[i] * bs[i];
    for (unsigned i = 0; i < COUNT(ua); ++i)
      usum += (unsigned long long)ua[i] * ub[i];
    sigPuts("dot");
    sigDec("start", s);
    unsigned long long smac = accumulate(starts[s], 1, COUNT(as));
    unsigned long long umac = accumulate(starts[s], 0, COUNT(ua));
    putAcc("smac", smac);
    sigDec("rd_ok", (unsigned)(smac >> 63));
    putAcc("c", (unsigned long long)sum & MASK40);
    putAcc("umac", umac);
    sigDec("rd_ok", (unsigned)(umac >> 63));
    putAcc("c", usum & MASK40);
    sigEnd();
  }
  return 0;
}
