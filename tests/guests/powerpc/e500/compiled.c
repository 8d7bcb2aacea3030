/* Compiled C at -O2: 64-bit arithmetic through libgcc, a switch compiled
 * to a jump table, recursion, byte and halfword arrays, a CRC and a sort.
 */
#include "out.h"

/* Computes fixed results in plain C and prints them by name, a 64-bit value as two words with the
   high half first. main folds the switch results and the sorted array into one sum each,
   multiplying before each addition, so that the order of the values counts as well as the values. */
static void line64(const char *name, unsigned long long v) {
  out_str(name);
  out_char(' ');
  out_hex((unsigned)(v >> 32));
  out_hex((unsigned)v);
  out_nl();
}

/* Kept out of line and fed through a volatile so that the compiler cannot
 * fold the 64-bit operations. */
static volatile unsigned long long wide[] = {
    0x123456789abcdef0ull, 0xfedcba9876543210ull, 3, 0x100000000ull,
    0xffffffffffffffffull, 0x8000000000000000ull, 1000000007ull,
};
#define NWIDE (sizeof wide / sizeof wide[0])

static void sixty_four(void) {
  for (unsigned i = 0; i < NWIDE; i++) {
    /* The partner lies two entries on, wrapping at the end: i = 6 takes wide[1]. No entry is 0,
       which the divisions rely on. */
    unsigned long long a = wide[i], b = wide[(i + 2) % NWIDE];
    long long sa = (long long)a, sb = (long long)b;
    line64("add", a + b);
    line64("mul", a * b);
    line64("udiv", a / b);
    line64("umod", a % b);
    /* The most negative value over -1 would overflow, so a divisor of -1 yields the dividend
       itself: at i = 2 the 3 stays 3. */
    line64("sdiv", (unsigned long long)(sb == -1 ? sa : sa / sb));
    line64("shl", a << (i * 9 % 64));
    line64("shr", a >> (i * 7 % 64));
    /* The remainder keeps the count below 64, as C requires: i = 6 gives 66 % 64 = 2. */
    line64("sar", (unsigned long long)(sa >> (i * 11 % 64)));
    out_line("lt", sa < sb);
    out_line("ult", a < b);
  }
}

static unsigned classify(unsigned v) {
  switch (v) {
  case 0: return 0x10;
  case 1: return 0x21;
  case 2: return 0x32;
  case 3: return 0x43;
  case 4: return 0x54;
  case 5: return 0x65;
  case 6: return 0x76;
  case 7: return 0x87;
  case 9: return 0x99;
  default: return 0xff;
  }
}

static unsigned ackermann(unsigned m, unsigned n) {
  if (m == 0)
    return n + 1;
  if (n == 0)
    return ackermann(m - 1, 1);
  return ackermann(m - 1, ackermann(m, n - 1));
}

static unsigned crc32(const unsigned char *p, unsigned n) {
  unsigned crc = 0xffffffffu;
  while (n--) {
    crc ^= *p++;
    /* Negating the low bit gives a mask of all ones or zero, which applies the polynomial without
       a branch. */
    for (int k = 0; k < 8; k++)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

static short halves[64];
static unsigned char bytes[256];

static void sort(short *a, int n) {
  for (int i = 1; i < n; i++) {
    short v = a[i];
    int j = i - 1;
    /* Testing j first keeps a[-1] from being read when v belongs at the front. */
    while (j >= 0 && a[j] > v) {
      a[j + 1] = a[j];
      j--;
    }
    a[j + 1] = v;
  }
}

int main(void) {
  unsigned sum = 0;
  out_str("compiled\n");
  sixty_four();
  for (unsigned v = 0; v < 12; v++)
    sum = sum * 3 + classify(v);
  out_line("switch", sum);
  out_line("ackermann 2 3", ackermann(2, 3));
  out_line("ackermann 3 3", ackermann(3, 3));
  for (unsigned i = 0; i < sizeof bytes; i++)
    bytes[i] = (unsigned char)(i * 37 + 11);
  out_line("crc32", crc32(bytes, sizeof bytes));
  out_line("crc32 check", crc32((const unsigned char *)"123456789", 9));
  for (int i = 0; i < 64; i++)
    halves[i] = (short)((i * 7919) % 2003 - 1000);
  sort(halves, 64);
  sum = 0;
  for (int i = 0; i < 64; i++)
    sum = sum * 31 + (unsigned short)halves[i];
  out_line("sorted", sum);
  /* The smallest value the formula can give is -1000, made at i = 0, so it sorts first; the int
     cast extends its sign. */
  out_line("first", (unsigned)(int)halves[0]);
  out_line("last", (unsigned)(int)halves[63]);
  out_str("compiled done\n");
  return 0;
}
