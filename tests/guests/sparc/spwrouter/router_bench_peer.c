/* Board b of the router benchmark: its GRSPW2 on router port 1 stores the
 * 1 KiB packets of router_bench through a ring of 64 descriptors that it
 * re-arms, until COUNT have come; prints the count. */
#include "leon3_uart.h"
#include "spw.h"

#ifndef COUNT
#define COUNT 42700u
#endif

enum { Ring = 64 };

/* What the controller reads and writes lies on pages apart from the code:
 * a device write into a page of code drops its translated code. */
static volatile struct rxdesc rx[128] __attribute__((aligned(4096)));
static unsigned char store[Ring][1024] __attribute__((aligned(4096)));

static void arm(unsigned i) {
  rx[i].addr = (unsigned)store[i];
  rx[i].info = SPW_RX_EN | (i == Ring - 1 ? 1u << 26 : 0);
}

int main(void) {
  unsigned irq = 0;
  volatile unsigned *spw = spwFind(&irq);
  if (!spw)
    return 1;
  for (unsigned i = 0; i < Ring; ++i)
    arm(i);
  *spwChan(spw, 0, SPW_RXMAXLEN) = 2048;
  *spwChan(spw, 0, SPW_RXDESC) = (unsigned)rx;
  *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 11;
  for (volatile unsigned n = 0; n < 20000; ++n)
    ;
  spw[SPW_CTRL] |= 2;
  if (spwWaitRun(spw))
    return 1;
  unsigned got = 0, r = 0, idle = 0;
  while (got < COUNT && idle < 1000000) {
    ++idle;
    if (!(rx[r].info & SPW_RX_EN)) {
      ++got;
      arm(r);
      r = (r + 1) % Ring;
      *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 11;
      idle = 0;
    }
  }
  uartPuts("router_bench_peer: received ");
  putDec(got);
  uartPutc('\n');
  uartFlush();
  return 0;
}
