/* Node b of the routed link: its GRSPW2 is joined to router port 1 of
 * board a. After a pause that lets board a start the router port, it
 * starts its own link (a router port's Started does not start a GRSPW2),
 * waits for Run and prints the one packet that board a sends it on
 * channel 0 (node address 0xFE). */
#include "leon3_uart.h"
#include "spw.h"

static volatile struct rxdesc rx0[128] __attribute__((aligned(1024)));
static unsigned char buf[2][64];

int main(void) {
  unsigned irq = 0;
  volatile unsigned *spw = spwFind(&irq);
  if (!spw) {
    uartPuts("peer: no GRSPW2\n");
    uartFlush();
    return 1;
  }
  for (unsigned i = 0; i < 2; ++i) {
    rx0[i].addr = (unsigned)buf[i];
    rx0[i].info = SPW_RX_EN;
  }
  *spwChan(spw, 0, SPW_RXMAXLEN) = 64;
  *spwChan(spw, 0, SPW_RXDESC) = (unsigned)rx0;
  *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 11;
  for (volatile unsigned n = 0; n < 20000; ++n)
    ;
  spw[SPW_CTRL] |= 2;
  if (spwWaitRun(spw)) {
    uartPuts("peer: link did not start\n");
    uartFlush();
    return 1;
  }
  uartPuts("peer: link run\n");
  for (unsigned n = 0; n < 2000000 && (rx0[0].info & SPW_RX_EN); ++n)
    ;
  if (rx0[0].info & SPW_RX_EN) {
    uartPuts("peer: no packet\n");
    uartFlush();
    return 1;
  }
  unsigned len = rx0[0].info & 0x1FFFFFF;
  uartPuts("peer: len ");
  putDec(len);
  uartPuts(":");
  for (unsigned i = 0; i < len && i < 16; ++i) {
    uartPutc(' ');
    putHex8(buf[0][i]);
  }
  uartPuts(rx0[1].info & SPW_RX_EN ? "\npeer: done\n"
                                   : "\npeer: a packet too many\n");
  uartFlush();
  return 0;
}
