/* Node a of the streaming link: sends node b (path address 2, then its node
 * address 0xFE and protocol identifier 0x55) 1024-byte packets for ever,
 * keeping all 64 transmit descriptors of channel 0 queued and waiting
 * powered down for the interrupt of each one sent. */
#include "leon3_uart.h"
#include "spw.h"

#define SLOTS 64
#define LEN (1 + 1024)

/* What the controller reads and writes lies on pages apart from the code:
 * a device write into a page of code drops its translated code. */
static struct txdesc tx[SLOTS] __attribute__((aligned(4096)));
static unsigned char packet[LEN] __attribute__((aligned(4096)));

int main(void) {
  unsigned irq = 0;
  volatile unsigned *spw = spwFind(&irq);
  if (!spw || spwIdleSetup(irq)) {
    uartPuts("stream: no GRSPW2\n");
    uartFlush();
    return 1;
  }
  packet[0] = 2;
  packet[1] = 0xFE;
  packet[2] = 0x55;
  for (unsigned i = 3; i < LEN; ++i)
    packet[i] = (unsigned char)i;
  *spwChan(spw, 0, SPW_TXDESC) = (unsigned)tx;
  spw[SPW_CTRL] = (spw[SPW_CTRL] & ~1u) | 2; /* link start */
  if (spwWaitRun(spw)) {
    uartPuts("stream: link did not start\n");
    uartFlush();
    return 1;
  }
  uartPuts("stream: link run\n");
  uartFlush();
  for (unsigned n = 0;; n = (n + 1) % SLOTS) {
    volatile struct txdesc *d = &tx[n];
    while (d->info & SPW_TX_EN)
      spwIdle();
    d->header = 0;
    d->len = LEN;
    d->data = (unsigned)packet;
    d->info = SPW_TX_EN | SPW_TX_IE | (n == SLOTS - 1 ? SPW_TX_WR : 0);
    *spwChan(spw, 0, SPW_DMACTRL) = 1 | 1u << 2; /* TE, TI */
  }
}
