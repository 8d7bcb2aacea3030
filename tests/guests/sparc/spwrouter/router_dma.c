/* DMA through the SpaceWire router of board a (leon3-router.vorn): AMBA
 * port 0 sends two packets by path address 6 to AMBA port 1, which stores
 * them through two receive descriptors (maximum length 8, interrupt on the
 * first, wrap on the second); a time code goes from AMBA port 0 to AMBA
 * port 1; and one packet for logical address 40 is distributed, header
 * deleted, to AMBA ports 1 and 2. Prints the descriptors, the stored bytes
 * and the registers afterwards. */
#include "leon3_uart.h"

#define AMBA(i) ((volatile unsigned *)(0x80000A00u + 0x100u * (i)))
#define WINDOW ((volatile unsigned *)0xFFF02000u)
#define IRQMP ((volatile unsigned *)0x80000200u)

#define TX0 ((volatile unsigned *)0x40100000u)
#define RX1 ((volatile unsigned *)0x40100400u)
#define RX2 ((volatile unsigned *)0x40100800u)
#define TXDATA ((volatile unsigned char *)0x40101000u)
#define RXDATA1 0x40102000u
#define RXDATA2 0x40103000u

enum { Ctrl = 0, Status = 1, Time = 5, DmaCtrl = 8, RxMaxLen = 9,
       TxTable = 10, RxTable = 11 };

static void putWord(const char *what, unsigned v) {
  uartPuts(what);
  uartPuts(" ");
  uartPutHex(v);
  uartPutc('\n');
}

static void putBytes(const char *what, unsigned at, unsigned n) {
  static const char digits[] = "0123456789abcdef";
  volatile unsigned char *b = (volatile unsigned char *)at;
  uartPuts(what);
  for (unsigned i = 0; i < n; ++i) {
    uartPutc(' ');
    uartPutc(digits[b[i] >> 4]);
    uartPutc(digits[b[i] & 15]);
  }
  uartPutc('\n');
}

/* Waits until the word at p has lost the bits of mask. */
static int await(volatile unsigned *p, unsigned mask) {
  for (unsigned n = 0; n < 1000000; ++n)
    if (!(*p & mask))
      return 1;
  uartPuts("router_dma: time-out\n");
  return 0;
}

int main(void) {
  uartPuts("router_dma: AMBA port 0 to AMBA port 1\n");
  static const unsigned char first[10] = {6, 0xFE, 0x11, 0x12, 0x13,
                                          0x14, 0x15, 0x16, 0x17, 0x18};
  static const unsigned char second[4] = {6, 0xFE, 0x0A, 0x0B};
  for (unsigned i = 0; i < 10; ++i)
    TXDATA[i] = first[i];
  for (unsigned i = 0; i < 4; ++i)
    TXDATA[0x100 + i] = second[i];
  RX1[0] = 0x0A000000; /* enable, interrupt */
  RX1[1] = RXDATA1;
  RX1[2] = 0x06000000; /* enable, wrap */
  RX1[3] = RXDATA1 + 0x100;
  AMBA(1)[RxMaxLen] = 8;
  AMBA(1)[RxTable] = (unsigned)RX1;
  AMBA(1)[DmaCtrl] = 0x80A; /* receiver, descriptors, RX interrupt */
  TX0[0] = 1u << 12;        /* enable, no header */
  TX0[1] = 0;
  TX0[2] = 10;
  TX0[3] = (unsigned)TXDATA;
  TX0[4] = 1u << 12 | 1u << 13; /* enable, wrap */
  TX0[5] = 0;
  TX0[6] = 4;
  TX0[7] = (unsigned)TXDATA + 0x100;
  AMBA(0)[TxTable] = (unsigned)TX0;
  AMBA(0)[DmaCtrl] = 1;
  if (!await(&RX1[2], 0x02000000))
    return 1;
  await(&AMBA(0)[DmaCtrl], 1);
  putWord("rx1 descriptor 0", RX1[0]);
  putBytes("rx1 data 0", RXDATA1, 8);
  putWord("rx1 descriptor 1", RX1[2]);
  putBytes("rx1 data 1", RXDATA1 + 0x100, 3);
  putWord("rx1 table", AMBA(1)[RxTable]);
  putWord("rx1 dma control", AMBA(1)[DmaCtrl]);
  putWord("tx0 table", AMBA(0)[TxTable]);
  putWord("tx0 dma control", AMBA(0)[DmaCtrl]);
  putWord("irqmp pending", IRQMP[1] & 0x800);

  uartPuts("router_dma: time code\n");
  AMBA(0)[Time] = 5;
  AMBA(1)[Time] = 5;
  AMBA(1)[Ctrl] = 0x00010800; /* time-code reception */
  AMBA(0)[Ctrl] = 0x00010010; /* send a time code */
  await(&AMBA(0)[Ctrl], 0x10);
  putWord("amba0 time", AMBA(0)[Time]);
  putWord("amba1 time", AMBA(1)[Time]);
  putWord("amba1 status", AMBA(1)[Status]);

  uartPuts("router_dma: distribution to AMBA ports 1 and 2\n");
  WINDOW[(0x480 + 4 * (40 - 32)) / 4] = 0x5; /* enabled, delete header */
  WINDOW[0x0A0 / 4] = 1u << 6 | 1u << 7 | 1; /* ports 6 and 7 */
  static const unsigned char third[4] = {40, 0xFE, 0x77, 0x88};
  for (unsigned i = 0; i < 4; ++i)
    TXDATA[0x200 + i] = third[i];
  RX1[0] = 0x02000000;
  RX1[1] = RXDATA1 + 0x200;
  RX2[0] = 0x06000000;
  RX2[1] = RXDATA2;
  AMBA(2)[RxMaxLen] = 64;
  AMBA(2)[RxTable] = (unsigned)RX2;
  AMBA(2)[DmaCtrl] = 0x802;
  TX0[0] = 1u << 12 | 1u << 13;
  TX0[2] = 4;
  TX0[3] = (unsigned)TXDATA + 0x200;
  AMBA(0)[DmaCtrl] = 1;
  await(&RX2[0], 0x02000000);
  putWord("rx1 descriptor 0", RX1[0]);
  putBytes("rx1 data", RXDATA1 + 0x200, 3);
  putWord("rx2 descriptor 0", RX2[0]);
  putBytes("rx2 data", RXDATA2, 3);
  uartPuts("router_dma: done\n");
  return 0;
}
