/* Processor 0 switches processors 1 to 3 on through the multiprocessor
 * status register of the interrupt controller. Every processor reads its
 * index from %asr17, records it, and adds index + 1 to two shared
 * counters Rounds times: to one by compare-and-swap (casa), to the other
 * under a spin lock taken with ldstub. Processor 0 waits for all four and
 * prints the status register before the start, the indices seen and the
 * two totals, 10 * Rounds each. */
#include "leon3_uart.h"

#define MPSTATUS ((volatile unsigned *)0xFF904010u)
#define Rounds 1000

static volatile unsigned casaTotal, lockedTotal, finished;
static volatile unsigned char lock;
static volatile unsigned seen[4] = {~0u, ~0u, ~0u, ~0u};

static unsigned processorIndex(void) {
  unsigned v;
  __asm__ volatile("rd %%asr17, %0" : "=r"(v));
  return v >> 28;
}

static void casaAdd(volatile unsigned *p, unsigned n) {
  unsigned old = *p;
  for (;;) {
    unsigned r = old + n;
    __asm__ volatile("casa [%1] 0xb, %2, %0"
                     : "+r"(r)
                     : "r"(p), "r"(old)
                     : "memory");
    if (r == old)
      return;
    old = r;
  }
}

static void take(void) {
  unsigned v;
  do
    __asm__ volatile("ldstub [%1], %0" : "=r"(v) : "r"(&lock) : "memory");
  while (v);
}

static void give(void) {
  __asm__ volatile("stbar\n\tstb %%g0, [%0]" : : "r"(&lock) : "memory");
}

static void work(void) {
  unsigned index = processorIndex();
  seen[index] = index;
  for (int i = 0; i < Rounds; ++i) {
    casaAdd(&casaTotal, index + 1);
    take();
    lockedTotal += index + 1;
    give();
  }
  take();
  finished += 1;
  give();
}

/* Only processor 2 comes here: a place for a breakpoint of its own. */
__attribute__((noinline)) void onProcessor2(void) { __asm__ volatile(""); }

void secondary(unsigned index) {
  if (index == 2)
    onProcessor2();
  work();
}

int main(void) {
  uartPuts("status ");
  uartPutHex(*MPSTATUS);
  uartPutc('\n');
  *MPSTATUS = 0xE;
  work();
  while (finished != 4)
    ;
  uartPuts("seen");
  for (int i = 0; i < 4; ++i) {
    uartPutc(' ');
    uartPutHex(seen[i]);
  }
  uartPuts("\ncasa ");
  uartPutHex(casaTotal);
  uartPuts("\nldstub ");
  uartPutHex(lockedTotal);
  uartPutc('\n');
  return 0;
}
