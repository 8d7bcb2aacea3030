/* GRETH driver of the LEON3 guests. Registers: 0 control, 4 status, 8 and
 * 0xC the MAC address, 0x10 MDIO, 0x14 and 0x18 the descriptor pointers.
 * The receive interrupt arrives as a trap through the IRQMP; its handler
 * only counts, the receiver finds the finished descriptors itself. */
#include "greth.h"
#include "leon3_uart.h"

#define CTR_TE 0x01u
#define CTR_RE 0x02u
#define CTR_RI 0x08u
#define CTR_FD 0x10u
#define CTR_RS 0x40u
#define MDIO_WR 0x01u
#define MDIO_RD 0x02u
#define MDIO_LF 0x04u
#define MDIO_BU 0x08u
#define DESC_EN (1u << 11)
#define DESC_WR (1u << 12)
#define DESC_IE (1u << 13)
#define DESC_ERRORS 0x0007C000u /* too long, CRC, length and other errors */
#define RX_DESCRIPTORS 8
#define BUFFER_SIZE 1536
#define WAIT_LIMIT 20000000u

static volatile unsigned *regs;
static volatile unsigned *irqmp;
static unsigned rxNext;
static unsigned rxSeen;
volatile unsigned grethIrqCount;

static volatile unsigned txRing[256] __attribute__((aligned(1024)));
static volatile unsigned rxRing[256] __attribute__((aligned(1024)));
static unsigned char txBuffer[BUFFER_SIZE] __attribute__((aligned(4)));
static unsigned char rxBuffers[RX_DESCRIPTORS][BUFFER_SIZE]
    __attribute__((aligned(4)));

/* 256 entries of four instructions; the interrupt entries 0x11 to 0x1F go
 * to the handler, which runs in the window below the flat one. */
__asm__("	.section .text\n"
        "	.align 4096\n"
        "grethTrapTable:\n"
        "	.rept 0x11\n"
        "	ta 0; nop; nop; nop\n"
        "	.endr\n"
        "	.rept 15\n"
        "	b grethIrqHandler; nop; nop; nop\n"
        "	.endr\n"
        "	.rept 256 - 0x20\n"
        "	ta 0; nop; nop; nop\n"
        "	.endr\n"
        "grethIrqHandler:\n"
        "	sethi %hi(grethIrqCount), %l3\n"
        "	ld [%l3 + %lo(grethIrqCount)], %l4\n"
        "	add %l4, 1, %l4\n"
        "	st %l4, [%l3 + %lo(grethIrqCount)]\n"
        "	jmp %l1\n"
        "	 rett %l2\n");

extern char grethTrapTable[];

static int mdioRead(unsigned phy, unsigned reg) {
  regs[4] = (phy << 11) | (reg << 6) | MDIO_RD;
  unsigned v = regs[4];
  if (v & (MDIO_LF | MDIO_BU))
    return -1;
  return (int)(v >> 16);
}

static void printPhy(unsigned phy, unsigned id, unsigned status) {
  uartPuts("greth: phy ");
  uartPutc('0' + phy / 10);
  uartPutc('0' + phy % 10);
  uartPuts(" id ");
  uartPutHex(id);
  uartPuts(status & 4 ? ", link up\n" : ", link down\n");
}

int grethInit(const unsigned char mac[6]) {
  unsigned irq = 0;
  regs = apbFind(0x01D, &irq);
  irqmp = apbFind(0x00D, 0);
  if (!regs || !irqmp) {
    uartPuts("greth: devices not found\n");
    return 1;
  }
  regs[0] = CTR_RS;

  int phy = -1;
  int status = -1;
  for (unsigned a = 0; a < 32 && phy < 0; ++a) {
    status = mdioRead(a, 1);
    if (status >= 0)
      phy = (int)a;
  }
  if (phy < 0) {
    uartPuts("greth: no PHY\n");
    return 1;
  }
  int id2 = mdioRead((unsigned)phy, 2), id3 = mdioRead((unsigned)phy, 3);
  if (id2 < 0 || id3 < 0) {
    uartPuts("greth: PHY identifier unreadable\n");
    return 1;
  }
  printPhy((unsigned)phy, (unsigned)id2 << 16 | (unsigned)id3,
           (unsigned)status);
  if (!(status & 4))
    return 1;

  regs[2] = (unsigned)mac[0] << 8 | mac[1];
  regs[3] = (unsigned)mac[2] << 24 | (unsigned)mac[3] << 16 |
            (unsigned)mac[4] << 8 | mac[5];

  for (unsigned i = 0; i < RX_DESCRIPTORS; ++i) {
    rxRing[2 * i + 1] = (unsigned)rxBuffers[i];
    rxRing[2 * i] =
        DESC_EN | DESC_IE | (i == RX_DESCRIPTORS - 1 ? DESC_WR : 0);
  }
  txRing[0] = 0;
  regs[5] = (unsigned)txRing;
  regs[6] = (unsigned)rxRing;

  __asm__ volatile("wr %0, %%tbr\n\tnop\n\tnop\n\tnop" : : "r"(grethTrapTable));
  irqmp[3] = 0xFFFE;     /* clear all pending */
  irqmp[16] = 1u << irq; /* processor 0 mask: the GRETH's line */
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  psr = (psr & ~0xF00u) | 0x20u; /* PIL = 0, ET = 1 */
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));

  regs[0] = CTR_FD | CTR_RI | CTR_RE;
  return 0;
}

int grethSend(const unsigned char *frame, unsigned len) {
  if (len > BUFFER_SIZE)
    return 1;
  for (unsigned i = 0; i < len; ++i)
    txBuffer[i] = frame[i];
  txRing[1] = (unsigned)txBuffer;
  txRing[0] = DESC_EN | DESC_WR | len;
  regs[0] = CTR_FD | CTR_RI | CTR_RE | CTR_TE;
  for (unsigned n = 0; txRing[0] & DESC_EN; ++n)
    if (n == WAIT_LIMIT) {
      uartPuts("greth: transmit time-out\n");
      return 1;
    }
  return 0;
}

int grethReceive(unsigned char *buf, unsigned max, unsigned wait) {
  unsigned n = 0;
  if (!wait)
    wait = WAIT_LIMIT;
  for (;;) {
    volatile unsigned *d = &rxRing[2 * rxNext];
    unsigned word = d[0];
    if (!(word & DESC_EN)) {
      unsigned len = word & 0x7FF;
      int result = -1;
      if (word & DESC_ERRORS) {
        uartPuts("greth: receive error ");
        uartPutHex(word);
        uartPutc('\n');
      } else {
        len = len >= 4 ? len - 4 : 0;
        if (len > max)
          len = max;
        for (unsigned i = 0; i < len; ++i)
          buf[i] = rxBuffers[rxNext][i];
        result = (int)len;
      }
      d[0] = DESC_EN | DESC_IE | (rxNext == RX_DESCRIPTORS - 1 ? DESC_WR : 0);
      rxNext = (rxNext + 1) % RX_DESCRIPTORS;
      return result;
    }
    /* Nothing finished: sleep until the next receive interrupt. */
    while (grethIrqCount == rxSeen)
      if (++n == wait) {
        if (wait == WAIT_LIMIT)
          uartPuts("greth: receive time-out\n");
        return -1;
      }
    rxSeen = grethIrqCount;
  }
}

unsigned grethInterrupts(void) { return grethIrqCount; }
