/* Board a of the router benchmark: AMBA port 0 sends 1 KiB packets by
 * DMA, alternately by path address 6 to AMBA port 1, which stores them by
 * DMA, and by path address 1 to board b's GRSPW2 on router port 1
 * (router_bench_peer), COUNT of each; rings of 64 descriptors are re-armed
 * as they complete. Prints the packets sent and stored and the simulated
 * microseconds the sending took (GPTIMER timer 1 at 1 MHz). */
#include "leon3_uart.h"

#ifndef COUNT
#define COUNT 42700u
#endif

#define AMBA(i) ((volatile unsigned *)(0x80000A00u + 0x100u * (i)))
#define WINDOW ((volatile unsigned *)0xFFF02000u)
#define GPTIMER ((volatile unsigned *)0x80000300u)

enum { DmaCtrl = 8, RxMaxLen = 9, TxTable = 10, RxTable = 11, Ring = 64 };

/* What the controller reads and writes lies on pages apart from the code:
 * a device write into a page of code drops its translated code. */
static volatile unsigned tx[Ring * 4] __attribute__((aligned(4096)));
static volatile unsigned rx[Ring * 2] __attribute__((aligned(4096)));
static unsigned char data[2][1024] __attribute__((aligned(4096)));
static unsigned char store[Ring][1024] __attribute__((aligned(4096)));

static void putDec(unsigned v) {
  char d[10];
  int n = 0;
  do {
    d[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (n)
    uartPutc(d[--n]);
}

static void armTx(unsigned i) {
  tx[4 * i + 1] = 0;
  tx[4 * i + 2] = 1024;
  tx[4 * i + 3] = (unsigned)data[i & 1];
  tx[4 * i] = 1u << 12 | (i == Ring - 1 ? 1u << 13 : 0);
}

static void armRx(unsigned i) {
  rx[2 * i + 1] = (unsigned)store[i];
  rx[2 * i] = 1u << 25 | (i == Ring - 1 ? 1u << 26 : 0);
}

int main(void) {
  for (unsigned i = 0; i < 1024; ++i)
    data[0][i] = data[1][i] = (unsigned char)i;
  data[0][0] = 6;
  data[1][0] = 1;
  data[0][1] = data[1][1] = 0xFE;
  WINDOW[0x804 / 4] = 0x2E;
  WINDOW[0x804 / 4] = 0x2E;
  for (unsigned n = 0; n < 2000000 && ((WINDOW[0x884 / 4] >> 12) & 7) != 5;
       ++n)
    ;
  for (unsigned i = 0; i < Ring; ++i) {
    armTx(i);
    armRx(i);
  }
  AMBA(1)[RxMaxLen] = 2048;
  AMBA(1)[RxTable] = (unsigned)rx;
  AMBA(1)[DmaCtrl] = 0x802;
  GPTIMER[1] = 49; /* 50 MHz / 50 */
  GPTIMER[0] = 49;
  GPTIMER[5] = 0xFFFFFFFFu;
  GPTIMER[6] = 0x7; /* enable, restart, load */
  unsigned start = GPTIMER[4];
  AMBA(0)[TxTable] = (unsigned)tx;
  AMBA(0)[DmaCtrl] = 1;
  unsigned sent = 0, stored = 0, t = 0, r = 0, idle = 0;
  while ((sent < 2 * COUNT || stored < COUNT) && idle < 1000000) {
    ++idle;
    if (sent < 2 * COUNT && !(tx[4 * t] & 1u << 12)) {
      ++sent;
      if (sent + Ring <= 2 * COUNT)
        armTx(t);
      t = (t + 1) % Ring;
      AMBA(0)[DmaCtrl] = 1;
      idle = 0;
    }
    if (stored < COUNT && !(rx[2 * r] & 1u << 25)) {
      ++stored;
      armRx(r);
      r = (r + 1) % Ring;
      AMBA(1)[DmaCtrl] = 0x802;
      idle = 0;
    }
  }
  unsigned elapsed = start - GPTIMER[4];
  uartPuts("router_bench: sent ");
  putDec(sent);
  uartPuts(" stored ");
  putDec(stored);
  uartPuts(" in ");
  putDec(elapsed);
  uartPuts(" us\n");
  return 0;
}
