/* Node b of the routed RMAP test: its GRSPW2 sends RMAP commands by path
 * address 5 (AMBA port 0 of board a's router) with reply address 1 (back
 * to router port 1, where this GRSPW2 hangs) and prints each reply's
 * length, status and CRC, and what read replies carry. Board a runs
 * router_rmap_target. */
#include "leon3_uart.h"
#include "spw.h"

static volatile struct rxdesc rx0[128] __attribute__((aligned(1024)));
static volatile struct txdesc tx0[64] __attribute__((aligned(1024)));
static unsigned char rxbuf[8][64];
static unsigned char txbuf[8][64];

enum { Key = 0x20, Tid = 0x1230 };

/* Builds a command in p: path address, header with its CRC, then n data
 * bytes (data, with mask for a read-modify-write) and their CRC when the
 * command carries data. Returns the packet length. */
static unsigned command(unsigned char *p, unsigned instr, unsigned key,
                        unsigned tid, unsigned addr, unsigned len,
                        const unsigned char *data, unsigned n) {
  unsigned char *h = p + 1;
  p[0] = 5;
  h[0] = 0xFE;
  h[1] = 0x01;
  h[2] = (unsigned char)instr;
  h[3] = (unsigned char)key;
  h[4] = 0;
  h[5] = 0;
  h[6] = 0;
  h[7] = 1;
  h[8] = 0xFE;
  h[9] = (unsigned char)(tid >> 8);
  h[10] = (unsigned char)tid;
  h[11] = 0;
  h[12] = (unsigned char)(addr >> 24);
  h[13] = (unsigned char)(addr >> 16);
  h[14] = (unsigned char)(addr >> 8);
  h[15] = (unsigned char)addr;
  h[16] = (unsigned char)(len >> 16);
  h[17] = (unsigned char)(len >> 8);
  h[18] = (unsigned char)len;
  h[19] = rmapCrc(h, 19);
  unsigned size = 21;
  if (n) {
    for (unsigned i = 0; i < n; ++i)
      p[size + i] = data[i];
    p[size + n] = rmapCrc(data, n);
    size += n + 1;
  }
  return size;
}

static void showReply(unsigned i) {
  unsigned info = rx0[i].info;
  unsigned len = info & 0x1FFFFFF;
  const unsigned char *r = rxbuf[i];
  uartPuts("reply ");
  putDec(i);
  uartPuts(": len ");
  putDec(len);
  if (len < 8) {
    uartPuts(" short\n");
    return;
  }
  uartPuts(" status ");
  putDec(r[3]);
  uartPuts(" header crc ");
  putHex8(r[len == 8 ? 7 : 11]);
  uartPuts(rmapCrc(r, len == 8 ? 7 : 11) == r[len == 8 ? 7 : 11] ? " ok"
                                                                  : " bad");
  if (len > 12) {
    unsigned n = len - 13;
    uartPuts(" data ");
    putBytes(r + 12, n);
    uartPuts(" data crc ");
    putHex8(r[len - 1]);
    uartPuts(rmapCrc(r + 12, n) == r[len - 1] ? " ok" : " bad");
  }
  uartPutc('\n');
}

int main(void) {
  unsigned irq = 0;
  volatile unsigned *spw = spwFind(&irq);
  if (!spw) {
    uartPuts("rmap: no GRSPW2\n");
    uartFlush();
    return 1;
  }
  static const unsigned char wdata[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  static const unsigned char rmw[8] = {0x11, 0x22, 0x33, 0x44,
                                       0xFF, 0x00, 0xFF, 0x00};
  static const unsigned char bad[4] = {0xBA, 0xD0, 0xBA, 0xD0};
  static const unsigned char done[4] = {0xD0, 0x0E, 0xD0, 0x0E};
  unsigned sizes[6];
  /* Write 8 bytes, read them back, read-modify-write 4 bytes, write with
   * a wrong key, read 4 bytes, and the last write that ends the test. */
  sizes[0] = command(txbuf[0], 0x6D, Key, Tid, 0x40100000, 8, wdata, 8);
  sizes[1] = command(txbuf[1], 0x4D, Key, Tid + 1, 0x40100000, 8, 0, 0);
  sizes[2] = command(txbuf[2], 0x5D, Key, Tid + 2, 0x40100008, 8, rmw, 8);
  sizes[3] = command(txbuf[3], 0x6D, 0x21, Tid + 3, 0x4010000C, 4, bad, 4);
  sizes[4] = command(txbuf[4], 0x4D, Key, Tid + 4, 0x40100008, 4, 0, 0);
  sizes[5] = command(txbuf[5], 0x6D, Key, Tid + 5, 0x40100010, 4, done, 4);
  for (unsigned i = 0; i < 6; ++i) {
    rx0[i].addr = (unsigned)rxbuf[i];
    rx0[i].info = SPW_RX_EN;
  }
  rx0[6].addr = (unsigned)rxbuf[6];
  rx0[6].info = SPW_RX_EN;
  *spwChan(spw, 0, SPW_RXMAXLEN) = 64;
  *spwChan(spw, 0, SPW_RXDESC) = (unsigned)rx0;
  *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 11;
  for (volatile unsigned n = 0; n < 20000; ++n)
    ;
  spw[SPW_CTRL] |= 2;
  if (spwWaitRun(spw)) {
    uartPuts("rmap: link did not start\n");
    uartFlush();
    return 1;
  }
  uartPuts("rmap: link run\n");
  /* One command at a time, each after the reply to the one before. */
  for (unsigned i = 0; i < 6; ++i) {
    tx0[i].header = 0;
    tx0[i].len = sizes[i];
    tx0[i].data = (unsigned)txbuf[i];
    tx0[i].info = SPW_TX_EN;
    if (i == 0)
      *spwChan(spw, 0, SPW_TXDESC) = (unsigned)tx0;
    *spwChan(spw, 0, SPW_DMACTRL) |= 1;
    unsigned n = 0;
    while ((rx0[i].info & SPW_RX_EN) && ++n < 2000000)
      ;
    if (rx0[i].info & SPW_RX_EN) {
      uartPuts("rmap: no reply ");
      putDec(i);
      uartPutc('\n');
      uartFlush();
      return 1;
    }
    showReply(i);
  }
  uartPuts(rx0[6].info & SPW_RX_EN ? "rmap: done\n"
                                   : "rmap: a reply too many\n");
  uartFlush();
  return 0;
}
