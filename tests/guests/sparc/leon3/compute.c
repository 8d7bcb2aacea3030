/* Computes and prints checksums: CRC-32 of a generated block, a matrix
 * product, an insertion sort, a recursive Fibonacci number and a
 * floating-point series. */
#include "leon3_uart.h"

/* Runs integer, recursive and floating-point work on fixed inputs and prints each result as one
   hex word. The generator state left by the block also seeds the sort's list, so changing the
   block's size changes the sort checksum. */
static unsigned char block[4096];
static int a[16][16], b[16][16], c[16][16];
static unsigned list[256];

static unsigned crc32(const unsigned char *p, unsigned n) {
  unsigned crc = 0xFFFFFFFFu;
  while (n--) {
    crc ^= *p++;
    /* Low bit first: -(crc & 1) is all ones or zero, so the polynomial is XORed in only when a 1
       is shifted out. */
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & -(crc & 1));
  }
  return ~crc;
}

static unsigned fib(unsigned n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static void line(const char *name, unsigned value) {
  uartPuts(name);
  uartPuts(" ");
  uartPutHex(value);
  uartPutc('\n');
}

int main(void) {
  unsigned seed = 12345;
  for (unsigned i = 0; i < sizeof block; ++i) {
    seed = seed * 1103515245u + 12345u;
    block[i] = (unsigned char)(seed >> 16);
  }
  line("crc32", crc32(block, sizeof block));

  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      /* a spans -100 to 155 and b -7 to 38, so s cannot overflow. */
      a[i][j] = i * 16 + j - 100;
      b[i][j] = (i ^ j) * 3 - 7;
    }
  unsigned sum = 0;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      int s = 0;
      for (int k = 0; k < 16; ++k)
        s += a[i][k] * b[k][j];
      c[i][j] = s;
      sum = sum * 31 + (unsigned)s;
    }
  line("matrix", sum);

  for (unsigned i = 0; i < 256; ++i) {
    seed = seed * 1103515245u + 12345u;
    list[i] = seed >> 8;
  }
  for (unsigned i = 1; i < 256; ++i) {
    unsigned v = list[i], j = i;
    /* Testing j first keeps list[j - 1] in bounds; equal values stay put. */
    for (; j > 0 && list[j - 1] > v; --j)
      list[j] = list[j - 1];
    list[j] = v;
  }
  unsigned sorted = 1;
  sum = 0;
  for (unsigned i = 0; i < 256; ++i) {
    sum = sum * 33 + list[i];
    if (i && list[i - 1] > list[i])
      sorted = 0;
  }
  line("sort", sum);
  line("sorted", sorted);

  line("fib20", fib(20));

  double x = 0.0;
  for (int k = 1; k <= 1000; ++k)
    x += 1.0 / ((double)k * (double)k);
  /* y - 0.5 grows 1.5 times per round: 0.5 + 0.5 * 1.5^20 is about 1663.1, printed as 0000067f. */
  float y = 1.0f;
  for (int k = 0; k < 20; ++k)
    y = y * 1.5f - 0.25f;
  double scaled = x * 1000000.0;
  line("basel", (unsigned)scaled);
  line("float", (unsigned)y);
  return 0;
}
