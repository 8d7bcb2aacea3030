/* Node b of the two-node SpaceWire test: channel 0 takes packets for its
 * node address 0xFE (at most 64 bytes each, the first descriptor with its
 * interrupt), channel 1 those for its own address 0x40; time-code reception
 * and the RMAP target are on, with destination key 0x20. It prints every
 * packet, whether its interrupt is pending at the IRQMP, the time code and
 * the eight bytes that node a's RMAP commands left at 0x40100000.
 *
 * Built with ROUTED it starts its link itself, as a router port does not
 * start one on its own; otherwise it autostarts when node a starts. */
#include "leon3_uart.h"
#include "spw.h"

#define IRQMP_PENDING ((volatile unsigned *)0x80000204u)
#define RMAP_AREA ((volatile unsigned char *)0x40100000u)

static struct rxdesc rx0[128] __attribute__((aligned(1024)));
static struct rxdesc rx1[128] __attribute__((aligned(1024)));
static unsigned char buf[5][128];

static void show(unsigned chan, volatile struct rxdesc *d) {
  unsigned info = d->info;
  unsigned len = info & 0x1FFFFFF;
  uartPuts("rx: chan ");
  putDec(chan);
  uartPuts(" len ");
  putDec(len);
  if (info & SPW_RX_TRUNC)
    uartPuts(" truncated");
  uartPuts(":");
  const unsigned char *p = (const unsigned char *)d->addr;
  for (unsigned i = 0; i < len && i < 8; ++i) {
    uartPutc(' ');
    putHex8(p[i]);
  }
  if (len > 8)
    uartPuts(" ...");
  uartPutc('\n');
}

static int waitDone(volatile struct rxdesc *d) {
  for (unsigned i = 0; i < 2000000; ++i)
    if (!(d->info & SPW_RX_EN))
      return 0;
  return 1;
}

int main(void) {
  unsigned irq = 0;
  volatile unsigned *spw = spwFind(&irq);
  if (!spw) {
    uartPuts("rx: no GRSPW2\n");
    uartFlush();
    return 1;
  }
  for (unsigned i = 0; i < 4; ++i) {
    rx0[i].addr = (unsigned)buf[i];
    rx0[i].info = SPW_RX_EN | (i == 0 ? SPW_RX_IE : 0);
  }
  rx1[0].addr = (unsigned)buf[4];
  rx1[0].info = SPW_RX_EN;
  spw[SPW_DESTKEY] = 0x20;
  *spwChan(spw, 0, SPW_RXMAXLEN) = 64;
  *spwChan(spw, 0, SPW_RXDESC) = (unsigned)rx0;
  *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 3 | 1u << 11;
  *spwChan(spw, 1, SPW_RXMAXLEN) = 64;
  *spwChan(spw, 1, SPW_RXDESC) = (unsigned)rx1;
  *spwChan(spw, 1, SPW_DMAADDR) = 0x40;
  *spwChan(spw, 1, SPW_DMACTRL) = 2 | 1u << 11 | 1u << 13;
  /* Time-code reception, RMAP and autostart (or link start). */
#ifdef ROUTED
  spw[SPW_CTRL] |= 1u << 11 | 1u << 16 | 2;
#else
  spw[SPW_CTRL] |= 1u << 11 | 1u << 16 | 4;
#endif
  if (spwWaitRun(spw)) {
    uartPuts("rx: link did not start\n");
    uartFlush();
    return 1;
  }
  uartPuts("rx: link run\n");
  /* Node a sends two packets, a time code and a last one to channel 0. */
  if (waitDone(&rx0[2])) {
    uartPuts("rx: packets missing\n");
    uartFlush();
    return 1;
  }
  for (unsigned i = 0; i < 3; ++i)
    show(0, &rx0[i]);
  if (!(rx1[0].info & SPW_RX_EN))
    show(1, &rx1[0]);
  if (!(rx0[3].info & SPW_RX_EN))
    uartPuts("rx: a packet too many on channel 0\n");
  uartPuts("rx: interrupt ");
  putDec(irq);
  uartPuts((*IRQMP_PENDING >> irq) & 1 ? " pending\n" : " not pending\n");
  uartPuts("rx: time ");
  putDec(spw[SPW_TIME]);
  uartPuts(spw[SPW_STATUS] & 1 ? ", tick out\n" : ", no tick out\n");
  uartPuts("rx: rmap area:");
  for (unsigned i = 0; i < 8; ++i) {
    uartPutc(' ');
    putHex8(RMAP_AREA[i]);
  }
  uartPuts("\nrx: done\n");
  uartFlush();
  return 0;
}
