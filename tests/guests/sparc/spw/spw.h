#ifndef SPW_H
#define SPW_H
/* The GRSPW2 driver of the two-node SpaceWire guests: register offsets in
 * words, descriptor bits, the RMAP CRC and console helpers. */

enum {
  SPW_CTRL = 0,
  SPW_STATUS = 1,
  SPW_NODEADDR = 2,
  SPW_DESTKEY = 4,
  SPW_TIME = 5,
  SPW_DMACTRL = 8,  /* + 8 words per channel */
  SPW_RXMAXLEN = 9,
  SPW_TXDESC = 10,
  SPW_RXDESC = 11,
  SPW_DMAADDR = 12
};

#define SPW_TX_EN (1u << 12)
#define SPW_TX_HC (1u << 16)
#define SPW_TX_DC (1u << 17)
#define SPW_RX_EN (1u << 25)
#define SPW_RX_IE (1u << 27)
#define SPW_RX_TRUNC (1u << 31)

struct txdesc {
  unsigned info, header, len, data;
};
struct rxdesc {
  unsigned info, addr;
};

/* The first GRSPW2 of the plug-and-play area and its interrupt. */
volatile unsigned *spwFind(unsigned *irq);
unsigned spwLinkState(volatile unsigned *spw);
/* Waits for Run; 0 when it came. */
int spwWaitRun(volatile unsigned *spw);
/* Channel n register r. */
volatile unsigned *spwChan(volatile unsigned *spw, unsigned n, unsigned r);
unsigned char rmapCrc(const unsigned char *p, unsigned n);
void putDec(unsigned v);
void putHex8(unsigned v);
void putBytes(const unsigned char *p, unsigned n);
#endif
