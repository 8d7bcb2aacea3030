/* Node b of the streaming link: takes node a's packets into a ring of 128
 * receive descriptors on channel 0, hands each descriptor back at once and
 * waits powered down for their interrupt and keeps at SINK_COUNT the packets received and at SINK_BAD those whose
 * length was not 1024 or that were truncated. It starts its link itself,
 * as a router port does not start one on its own. */
#include "leon3_uart.h"
#include "spw.h"

#define SLOTS 128
#define MAXLEN 1032
#define SINK_COUNT ((volatile unsigned *)0x40100000u)
#define SINK_BAD ((volatile unsigned *)0x40100004u)

/* What the controller reads and writes lies on pages apart from the code:
 * a device write into a page of code drops its translated code. */
static struct rxdesc rx[SLOTS] __attribute__((aligned(4096)));
static unsigned char buf[SLOTS][MAXLEN] __attribute__((aligned(4096)));

static unsigned enabled(unsigned n) {
  return SPW_RX_EN | SPW_RX_IE | (n == SLOTS - 1 ? SPW_RX_WR : 0);
}

int main(void) {
  unsigned irq = 0;
  volatile unsigned *spw = spwFind(&irq);
  if (!spw || spwIdleSetup(irq)) {
    uartPuts("sink: no GRSPW2\n");
    uartFlush();
    return 1;
  }
  *SINK_COUNT = 0;
  *SINK_BAD = 0;
  for (unsigned i = 0; i < SLOTS; ++i) {
    rx[i].addr = (unsigned)buf[i];
    rx[i].info = enabled(i);
  }
  *spwChan(spw, 0, SPW_RXMAXLEN) = MAXLEN;
  *spwChan(spw, 0, SPW_RXDESC) = (unsigned)rx;
  *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 3 | 1u << 11; /* RE, RI, RD */
  spw[SPW_CTRL] |= 2;
  if (spwWaitRun(spw)) {
    uartPuts("sink: link did not start\n");
    uartFlush();
    return 1;
  }
  uartPuts("sink: link run\n");
  uartFlush();
  for (unsigned n = 0;; n = (n + 1) % SLOTS) {
    volatile struct rxdesc *d = &rx[n];
    while (d->info & SPW_RX_EN)
      spwIdle();
    unsigned info = d->info;
    if ((info & 0x1FFFFFF) != 1024 || (info & SPW_RX_TRUNC))
      ++*SINK_BAD;
    d->info = enabled(n);
    *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 3 | 1u << 11; /* RE, RI, RD */
    ++*SINK_COUNT;
  }
}
