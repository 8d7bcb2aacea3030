/* The far end of a host UDP link: starts the link and sends every packet
 * channel 0 takes (node address 0xFE, up to 1032 bytes) straight back, one
 * at a time, handing the receive descriptor back once the echo has gone. */
#include "leon3_uart.h"
#include "spw.h"

#define SLOTS 128
#define MAXLEN 1032

/* What the controller reads and writes lies on pages apart from the code:
 * a device write into a page of code drops its translated code. */
static struct rxdesc rx[SLOTS] __attribute__((aligned(4096)));
static struct txdesc tx[64] __attribute__((aligned(4096)));
static unsigned char buf[SLOTS][MAXLEN] __attribute__((aligned(4096)));

static unsigned rxEnabled(unsigned n) {
  return SPW_RX_EN | (n == SLOTS - 1 ? SPW_RX_WR : 0);
}

int main(void) {
  volatile unsigned *spw = spwFind(0);
  if (!spw) {
    uartPuts("echo: no GRSPW2\n");
    uartFlush();
    return 1;
  }
  for (unsigned i = 0; i < SLOTS; ++i) {
    rx[i].addr = (unsigned)buf[i];
    rx[i].info = rxEnabled(i);
  }
  *spwChan(spw, 0, SPW_RXMAXLEN) = MAXLEN;
  *spwChan(spw, 0, SPW_RXDESC) = (unsigned)rx;
  *spwChan(spw, 0, SPW_TXDESC) = (unsigned)tx;
  *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 11;
  spw[SPW_CTRL] = (spw[SPW_CTRL] & ~1u) | 2; /* link start */
  if (spwWaitRun(spw)) {
    uartPuts("echo: link did not start\n");
    uartFlush();
    return 1;
  }
  uartPuts("echo: link run\n");
  uartFlush();
  unsigned t = 0;
  for (unsigned n = 0;; n = (n + 1) % SLOTS) {
    volatile struct rxdesc *r = &rx[n];
    while (r->info & SPW_RX_EN)
      ;
    volatile struct txdesc *d = &tx[t];
    d->header = 0;
    d->len = r->info & 0x1FFFFFF;
    d->data = r->addr;
    d->info = SPW_TX_EN | (t == 63 ? SPW_TX_WR : 0);
    *spwChan(spw, 0, SPW_DMACTRL) = 1 | 2 | 1u << 11;
    while (d->info & SPW_TX_EN)
      ;
    t = (t + 1) % 64;
    r->info = rxEnabled(n);
    *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 11;
  }
}
