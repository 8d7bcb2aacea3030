/* The integer kernels of the compute guest (CRC-32 of a generated block, a
 * matrix product, an insertion sort, a recursive Fibonacci number), ROUNDS
 * times over each processor's own data, on PROCESSORS LEON4 processors at
 * once. Processor 0 switches the others on through the interrupt
 * controller's multiprocessor status register, does its share, waits for
 * the rest and prints the processor count and one checksum, which is the
 * same on every processor (each computes the same thing). */
#include "leon3_uart.h"

#define MPSTATUS ((volatile unsigned *)0xFF904010u)

struct Data {
  unsigned char block[4096];
  int a[16][16], b[16][16];
  unsigned list[256];
};

/* On a page of its own, as the other benchmark guests' data: a store to a
 * page that holds code takes the slower path that keeps pre-decoded and
 * translated code right, and would slow processor 0 alone. */
static struct Data data[PROCESSORS] __attribute__((aligned(4096)));
static volatile unsigned checksum[PROCESSORS];
static volatile unsigned finished;

static unsigned crc32(const unsigned char *p, unsigned n) {
  unsigned crc = 0xFFFFFFFFu;
  while (n--) {
    crc ^= *p++;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & -(crc & 1));
  }
  return ~crc;
}

static unsigned fib(unsigned n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static unsigned oneRound(struct Data *d, unsigned seed) {
  for (unsigned i = 0; i < sizeof d->block; ++i) {
    seed = seed * 1103515245u + 12345u;
    d->block[i] = (unsigned char)(seed >> 16);
  }
  unsigned sum = crc32(d->block, sizeof d->block);

  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      d->a[i][j] = i * 16 + j - (int)(seed & 0xFF);
      d->b[i][j] = (i ^ j) * 3 - 7;
    }
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      int s = 0;
      for (int k = 0; k < 16; ++k)
        s += d->a[i][k] * d->b[k][j];
      sum = sum * 31 + (unsigned)s;
    }

  for (unsigned i = 0; i < 256; ++i) {
    seed = seed * 1103515245u + 12345u;
    d->list[i] = seed >> 8;
  }
  for (unsigned i = 1; i < 256; ++i) {
    unsigned v = d->list[i], j = i;
    for (; j > 0 && d->list[j - 1] > v; --j)
      d->list[j] = d->list[j - 1];
    d->list[j] = v;
  }
  for (unsigned i = 0; i < 256; ++i)
    sum = sum * 33 + d->list[i];

  return sum + fib(16);
}

static void lockedIncrement(volatile unsigned *p) {
  unsigned old = *p;
  for (;;) {
    unsigned r = old + 1;
    __asm__ volatile("casa [%1] 0xb, %2, %0"
                     : "+r"(r)
                     : "r"(p), "r"(old)
                     : "memory");
    if (r == old)
      return;
    old = r;
  }
}

static void work(unsigned index) {
  unsigned sum = 0;
  for (unsigned r = 0; r < ROUNDS; ++r)
    sum = sum * 7 + oneRound(&data[index], 12345u + r);
  checksum[index] = sum;
  lockedIncrement(&finished);
}

void secondary(unsigned index) {
  if (index < PROCESSORS)
    work(index);
}

int main(void) {
  *MPSTATUS = ((1u << PROCESSORS) - 1) & ~1u;
  work(0);
  while (finished != PROCESSORS)
    ;
  unsigned same = 1;
  for (unsigned i = 1; i < PROCESSORS; ++i)
    same &= checksum[i] == checksum[0];
  uartPuts("processors ");
  uartPutHex(PROCESSORS);
  uartPuts(" checksum ");
  uartPutHex(checksum[0]);
  uartPuts(same ? " same\n" : " differ\n");
  return 0;
}
