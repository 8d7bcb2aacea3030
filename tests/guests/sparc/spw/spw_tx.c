/* Node a of the two-node SpaceWire test: starts the link, sends node b a
 * packet with header and data CRCs, a 100-byte packet, one for b's channel
 * address 0x40 and one for an address nobody takes; then, as RMAP
 * initiator, a write, a verified write, a read, a read-modify-write, a read
 * with a wrong key and one at an odd address, checking each reply's status
 * and CRCs with its own CRC code; then a time code and a last packet.
 *
 * Built with ROUTED the packets to node b start with the path address 2
 * (port 2 of a router), left out of the header CRC, and the RMAP commands,
 * whose headers then exceed the descriptor's 15 header bytes, are built
 * whole with their CRCs here and carry the reply address 1. */
#include "leon3_uart.h"
#include "spw.h"

#define TARGET 0x40100000u
#define OWN_ADDRESS 0x67

static struct txdesc tx[64] __attribute__((aligned(1024)));
static struct rxdesc rx[128] __attribute__((aligned(1024)));
static unsigned char rxbuf[8][64];
static unsigned char hdr[16];
static unsigned char data[128];
static volatile unsigned *spw;
static unsigned txSlot, rxSlot;

#ifdef ROUTED
#define PATH 1 /* path address bytes before each packet */
#else
#define PATH 0
#endif

/* Puts the destination Address into hdr after the path byte. */
static void destination(unsigned char address) {
  hdr[0] = 2;
  hdr[PATH] = address;
}

static int wait(volatile unsigned *word, unsigned bit) {
  for (unsigned i = 0; i < 2000000; ++i)
    if (!(*word & bit))
      return 0;
  return 1;
}

/* One descriptor on channel 0; 0 once it has been sent. */
static int send(unsigned hlen, unsigned dlen, unsigned flags) {
  volatile struct txdesc *d = &tx[txSlot++];
  d->header = (unsigned)hdr;
  d->len = dlen;
  d->data = (unsigned)data;
  d->info = SPW_TX_EN | flags | hlen;
  *spwChan(spw, 0, SPW_DMACTRL) |= 1;
  return wait(&d->info, SPW_TX_EN);
}

/* An RMAP command to node b: header (CRC by the controller), Len data
 * bytes (CRC by the controller) when Data is set. */
static int command(unsigned char instr, unsigned char key, unsigned address,
                   unsigned len, unsigned withData) {
#ifdef ROUTED
  static unsigned char packet[64];
  unsigned char h[19] = {0xFE, 0x01, (unsigned char)(instr | 1), key,
                         0, 0, 0, 1, OWN_ADDRESS, 0x00,
                         (unsigned char)txSlot, 0x00,
                         (unsigned char)(address >> 24),
                         (unsigned char)(address >> 16),
                         (unsigned char)(address >> 8), (unsigned char)address,
                         0, 0, (unsigned char)len};
  unsigned n = 0;
  packet[n++] = 2;
  for (unsigned i = 0; i < 19; ++i)
    packet[n++] = h[i];
  packet[n++] = rmapCrc(h, 19);
  if (withData) {
    for (unsigned i = 0; i < len; ++i)
      packet[n++] = data[i];
    packet[n++] = rmapCrc(data, len);
  }
  volatile struct txdesc *d = &tx[txSlot++];
  d->header = 0;
  d->len = n;
  d->data = (unsigned)packet;
  d->info = SPW_TX_EN;
  *spwChan(spw, 0, SPW_DMACTRL) |= 1;
  return wait(&d->info, SPW_TX_EN);
#else
  unsigned char h[15] = {0xFE, 0x01, instr, key, OWN_ADDRESS, 0x00,
                         (unsigned char)txSlot, 0x00,
                         (unsigned char)(address >> 24),
                         (unsigned char)(address >> 16),
                         (unsigned char)(address >> 8), (unsigned char)address,
                         0, 0, (unsigned char)len};
  for (unsigned i = 0; i < 15; ++i)
    hdr[i] = h[i];
  return send(15, withData ? len : 0, SPW_TX_HC | (withData ? SPW_TX_DC : 0));
#endif
}

/* Waits for the reply and prints its status and CRC checks. */
static void reply(const char *what) {
  volatile struct rxdesc *d = &rx[rxSlot];
  uartPuts("tx: rmap ");
  uartPuts(what);
  if (wait(&d->info, SPW_RX_EN)) {
    uartPuts(": no reply\n");
    return;
  }
  const unsigned char *r = rxbuf[rxSlot++];
  unsigned len = d->info & 0x1FFFFFF;
  unsigned hlen = (r[2] & 0x20) ? 8 : 12;
  uartPuts(": status ");
  putDec(r[3]);
  uartPuts(rmapCrc(r, hlen - 1) == r[hlen - 1] ? ", header crc ok"
                                               : ", header crc BAD");
  if (len > hlen) {
    unsigned n = len - hlen - 1;
    uartPuts(", data ");
    putBytes(r + hlen, n);
    uartPuts(rmapCrc(r + hlen, n) == r[len - 1] ? ", data crc ok"
                                                : ", data crc BAD");
  }
  uartPutc('\n');
}

int main(void) {
  spw = spwFind(0);
  if (!spw) {
    uartPuts("tx: no GRSPW2\n");
    uartFlush();
    return 1;
  }
  spw[SPW_NODEADDR] = OWN_ADDRESS;
  for (unsigned i = 0; i < 8; ++i) {
    rx[i].addr = (unsigned)rxbuf[i];
    rx[i].info = SPW_RX_EN;
  }
  *spwChan(spw, 0, SPW_RXMAXLEN) = 64;
  *spwChan(spw, 0, SPW_RXDESC) = (unsigned)rx;
  *spwChan(spw, 0, SPW_TXDESC) = (unsigned)tx;
  *spwChan(spw, 0, SPW_DMACTRL) = 2 | 1u << 11;
  spw[SPW_CTRL] = (spw[SPW_CTRL] & ~1u) | 2; /* link start */
  if (spwWaitRun(spw)) {
    uartPuts("tx: link did not start\n");
    uartFlush();
    return 1;
  }
  uartPuts("tx: link run\n");

  /* Header FE 55 01 02 with the CRC of its last three bytes, then eight
     data bytes and their CRC. */
  const unsigned char h1[4] = {0xFE, 0x55, 0x01, 0x02};
  for (unsigned i = 0; i < 4; ++i)
    hdr[PATH + i] = h1[i];
  destination(0xFE);
  for (unsigned i = 0; i < 100; ++i)
    data[i] = (unsigned char)(0xA0 + i);
  int failed = send(PATH + 4, 8, (PATH + 1u) << 8 | SPW_TX_HC | SPW_TX_DC);
  uartPuts("tx: expected crcs ");
  putHex8(rmapCrc(h1 + 1, 3));
  uartPutc(' ');
  putHex8(rmapCrc(data, 8));
  uartPutc('\n');
  destination(0xFE);
  failed |= send(PATH + 1, 99, 0);
  destination(0x40);
  failed |= send(PATH + 1, 3, 0);
  destination(0x33);
  failed |= send(PATH + 1, 3, 0);
  if (failed) {
    uartPuts("tx: a packet was not sent\n");
    uartFlush();
    return 1;
  }

  const unsigned char w1[4] = {0xCA, 0xFE, 0xBA, 0xBE};
  for (unsigned i = 0; i < 4; ++i)
    data[i] = w1[i];
  command(0x6C, 0x20, TARGET, 4, 1);
  reply("write");
  for (unsigned i = 0; i < 4; ++i)
    data[i] = (unsigned char)(i + 1);
  command(0x7C, 0x20, TARGET + 4, 4, 1);
  reply("verified write");
  command(0x4C, 0x20, TARGET, 8, 0);
  reply("read");
  const unsigned char rmw[8] = {0x11, 0x22, 0x33, 0x44,
                                0xFF, 0x00, 0xFF, 0x00};
  for (unsigned i = 0; i < 8; ++i)
    data[i] = rmw[i];
  command(0x5C, 0x20, TARGET, 8, 1);
  reply("read-modify-write");
  command(0x4C, 0x21, TARGET, 4, 0);
  reply("wrong key");
  command(0x48, 0x20, TARGET + 1, 2, 0);
  reply("odd address");

  /* A time code: tick in, cleared once it has gone. */
  spw[SPW_CTRL] |= 1u << 4;
  if (wait(&spw[SPW_CTRL], 1u << 4))
    uartPuts("tx: time code not sent\n");
  uartPuts("tx: time ");
  putDec(spw[SPW_TIME]);
  uartPutc('\n');

  destination(0xFE);
  data[0] = 0xDD;
  send(PATH + 1, 1, 0);
  uartPuts("tx: done\n");
  uartFlush();
  return 0;
}
