/* The P2020 board under the portable Ethernet guest code: the first
 * eTSEC, polled (one transmit descriptor, a ring of receive descriptors),
 * and the first DUART channel. */
#include "board_net.h"
#include "out.h"
#include "p2020.h"

#define ETH0 (CCSR_VA + 0x24000u)
#define TSTAT 0x104
#define TBASE0 0x204
#define RCTRL 0x300
#define RBASE0 0x404
#define MACCFG1 0x500
#define MACSTNADDR1 0x540
#define MACSTNADDR2 0x544

#define BD_READY 0x8000u /* transmit: ready; receive: empty */
#define BD_WRAP 0x2000u
#define BD_LAST 0x0800u
#define RX_ERRORS 0x003Fu /* too long, not aligned, short, CRC, overrun, cut */
#define RX_COUNT 8
#define BUFFER_SIZE 1536
#define WAIT_LIMIT 20000000u

#define reg(o) reg32(ETH0 + (o))

/* The controller writes descriptors and buffers behind the compiler's
 * back: every access to them is volatile. */
struct bd {
  volatile unsigned short flags, length;
  volatile unsigned pointer;
};

static struct bd ring[1 + RX_COUNT] __attribute__((aligned(64)));
static volatile unsigned char txBuffer[BUFFER_SIZE];
static volatile unsigned char rxBuffers[RX_COUNT][BUFFER_SIZE];
static struct bd *const tx = ring;
static struct bd *const rx = ring + 1;
static unsigned rxNext;

int netInit(const unsigned char mac[6]) {
  reg(MACSTNADDR1) =
      (unsigned)mac[5] << 24 | mac[4] << 16 | mac[3] << 8 | mac[2];
  reg(MACSTNADDR2) = (unsigned)mac[1] << 24 | mac[0] << 16;
  tx->flags = 0;
  tx->pointer = (unsigned)txBuffer;
  for (int i = 0; i < RX_COUNT; i++) {
    rx[i].flags = BD_READY | (i == RX_COUNT - 1 ? BD_WRAP : 0);
    rx[i].length = 0;
    rx[i].pointer = (unsigned)rxBuffers[i];
  }
  reg(TBASE0) = (unsigned)tx;
  reg(RBASE0) = (unsigned)rx;
  reg(RCTRL) = 0;
  reg(MACCFG1) = 0x5; /* transmit and receive enabled */
  return 0;
}

int netSend(const unsigned char *frame, unsigned len) {
  if (len > BUFFER_SIZE)
    return 1;
  for (unsigned i = 0; i < len; i++)
    txBuffer[i] = frame[i];
  tx->length = (unsigned short)len;
  tx->flags = BD_READY | BD_WRAP | BD_LAST;
  reg(TSTAT) = 0x80000000u; /* clear the halt: the ring is read again */
  for (unsigned n = 0; tx->flags & BD_READY; n++)
    if (n == WAIT_LIMIT)
      return 1;
  return 0;
}

int netReceive(unsigned char *buf, unsigned max, unsigned wait) {
  struct bd *d = &rx[rxNext];
  if (!wait)
    wait = WAIT_LIMIT;
  for (unsigned n = 0; d->flags & BD_READY; n++)
    if (n == wait)
      return -1;
  unsigned flags = d->flags, len = d->length;
  len = len >= 4 ? len - 4 : 0;
  if (len > max)
    len = max;
  for (unsigned i = 0; i < len; i++)
    buf[i] = rxBuffers[rxNext][i];
  d->flags = BD_READY | (rxNext == RX_COUNT - 1 ? BD_WRAP : 0);
  rxNext = (rxNext + 1) % RX_COUNT;
  return flags & RX_ERRORS ? -1 : (int)len;
}

void conPutc(char c) { out_char(c); }
void conPuts(const char *s) { out_str(s); }
void conFlush(void) {
  while (!(reg8(DUART0 + 5) & 0x40)) /* transmitter empty */
    ;
}
