/* Frames from CAN controller 0 (0xFFF20000) to controller 1 (0xFFF20100)
 * on one bus, each received by controller 1's interrupt, line 5: in
 * PeliCAN a standard and an extended frame, then in BasicCAN a standard
 * frame; an extended frame that follows is dropped by the BasicCAN
 * receiver, and no interrupt comes. The controllers' registers are bytes.
 * Any trap but interrupt 5 enters error mode with a trap other than
 * "ta 0". Of the PeliCAN interrupt register only the four bits that both
 * modes share are shown. */
#include "leon3_uart.h"

#define CAN0 ((volatile unsigned char *)0xFFF20000u)
#define CAN1 ((volatile unsigned char *)0xFFF20100u)
#define CAN_IRQ 5

enum {
  Mode = 0,      /* PeliCAN mode; BasicCAN control */
  Command = 1,
  Status = 2,
  Interrupt = 3,
  InterruptEnable = 4, /* PeliCAN */
  BasicAcceptCode = 4,
  BasicAcceptMask = 5,
  BasicTxId = 10,
  BasicRx = 20,
  PeliFrame = 16, /* frame information, then identifier and data */
  PeliAcceptCode = 16,
  PeliAcceptMask = 20,
  RxMessages = 29,
  ClockDivider = 31,
};

volatile unsigned irqCount;

__asm__(
    "	.section .text\n"
    "	.align 4096\n"
    "trapTable:\n"
    "	.rept 0x15\n"
    "	ta 1; nop; nop; nop\n"
    "	.endr\n"
    "	b canInterrupt; nop; nop; nop\n"
    "	.rept 256 - 0x16\n"
    "	ta 1; nop; nop; nop\n"
    "	.endr\n"
    "canInterrupt:\n"
    "	sethi %hi(irqCount), %l3\n"
    "	ld [%l3 + %lo(irqCount)], %l4\n"
    "	add %l4, 1, %l4\n"
    "	st %l4, [%l3 + %lo(irqCount)]\n"
    "	jmp %l1\n"
    "	 rett %l2\n"
    "	.global trapTable\n");

extern char trapTable[];

static void putByte(unsigned v) {
  uartPutc("0123456789abcdef"[(v >> 4) & 15]);
  uartPutc("0123456789abcdef"[v & 15]);
}

static void putField(const char *name, unsigned v, unsigned digits) {
  uartPutc(' ');
  uartPuts(name);
  uartPutc(' ');
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    uartPutc("0123456789abcdef"[(v >> shift) & 15]);
}

/* Waits for the next receive interrupt; false when none comes. */
static int awaitInterrupt(unsigned before) {
  for (unsigned spin = 0; spin < 100000; ++spin)
    if (irqCount != before)
      return 1;
  return 0;
}

/* Both controllers into PeliCAN, controller 1 accepting every frame with
 * its receive interrupt on. Reset mode first: the clock divider and the
 * acceptance registers are written only there. */
static void pelican(volatile unsigned char *can, int receiver) {
  can[Mode] = 0x01;
  can[ClockDivider] = 0x80;
  can[Mode] = 0x01;
  for (unsigned i = 0; i < 4; ++i) {
    can[PeliAcceptCode + i] = 0x00;
    can[PeliAcceptMask + i] = 0xFF;
  }
  can[InterruptEnable] = receiver ? 0x01 : 0x00;
  can[Mode] = 0x08; /* single filter, operating mode */
}

static void basiccan(volatile unsigned char *can, int receiver) {
  can[Mode] = 0x01;
  can[ClockDivider] = 0x00;
  can[BasicAcceptCode] = 0x00;
  can[BasicAcceptMask] = 0xFF;
  can[Mode] = receiver ? 0x02 : 0x00; /* receive interrupt; operating */
}

static void sendPeli(unsigned extended, unsigned id, unsigned length,
                     const unsigned char *data) {
  CAN0[PeliFrame] = (extended ? 0x80 : 0x00) | length;
  unsigned at = PeliFrame + 1;
  if (extended) {
    CAN0[at++] = id >> 21;
    CAN0[at++] = id >> 13;
    CAN0[at++] = id >> 5;
    CAN0[at++] = id << 3;
  } else {
    CAN0[at++] = id >> 3;
    CAN0[at++] = id << 5;
  }
  for (unsigned i = 0; i < length; ++i)
    CAN0[at++] = data[i];
  CAN0[Command] = 0x01;
}

static void sendBasic(unsigned id, unsigned length, const unsigned char *data) {
  CAN0[BasicTxId] = id >> 3;
  CAN0[BasicTxId + 1] = (id << 5) | length;
  for (unsigned i = 0; i < length; ++i)
    CAN0[BasicTxId + 2 + i] = data[i];
  CAN0[Command] = 0x01;
}

/* Prints controller 1's first waiting frame in PeliCAN layout, then
 * releases it. */
static void receivePeli(const char *what) {
  unsigned info = CAN1[PeliFrame];
  unsigned extended = info & 0x80, length = info & 0x0F;
  unsigned id, at;
  if (extended) {
    id = CAN1[17] << 21 | CAN1[18] << 13 | CAN1[19] << 5 | CAN1[20] >> 3;
    at = 21;
  } else {
    id = CAN1[17] << 3 | CAN1[18] >> 5;
    at = 19;
  }
  uartPuts(what);
  putField("interrupt", CAN1[Interrupt] & 0x0F, 2);
  putField("messages", CAN1[RxMessages], 2);
  putField("info", info, 2);
  putField("id", id, extended ? 8 : 3);
  uartPuts(" data");
  for (unsigned i = 0; i < length && i < 8; ++i) {
    uartPutc(' ');
    putByte(CAN1[at + i]);
  }
  uartPutc('\n');
  CAN1[Command] = 0x04;
}

static void receiveBasic(const char *what) {
  unsigned id = CAN1[BasicRx] << 3 | CAN1[BasicRx + 1] >> 5;
  unsigned length = CAN1[BasicRx + 1] & 0x0F;
  uartPuts(what);
  putField("interrupt", CAN1[Interrupt], 2);
  putField("id", id, 3);
  uartPuts(" data");
  for (unsigned i = 0; i < length && i < 8; ++i) {
    uartPutc(' ');
    putByte(CAN1[BasicRx + 2 + i]);
  }
  uartPutc('\n');
  CAN1[Command] = 0x04;
}

static void expectFrame(const char *what, unsigned before, int peli) {
  if (!awaitInterrupt(before)) {
    uartPuts(what);
    uartPuts(": no interrupt\n");
    return;
  }
  if (peli)
    receivePeli(what);
  else
    receiveBasic(what);
}

int main(void) {
  static const unsigned char two[] = {0xAB, 0xCD};
  static const unsigned char three[] = {0x01, 0x02, 0x03};
  static const unsigned char one[] = {0x5A};
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  if (!irqmp) {
    uartPuts("can: devices not found\n");
    return 1;
  }
  __asm__ volatile("wr %0, %%tbr\n\tnop\n\tnop\n\tnop" : : "r"(trapTable));
  irqmp[3] = 0xFFFE;          /* clear all pending */
  irqmp[16] = 1u << CAN_IRQ;  /* processor 0 mask: controller 1 */
  unsigned psr;
  __asm__ volatile("rd %%psr, %0" : "=r"(psr));
  psr = (psr & ~0xF00u) | 0x20u; /* PIL = 0, ET = 1 */
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));

  pelican(CAN0, 0);
  pelican(CAN1, 1);
  unsigned before = irqCount;
  sendPeli(0, 0x123, 2, two);
  expectFrame("pelican standard", before, 1);
  before = irqCount;
  sendPeli(1, 0x12345678, 3, three);
  expectFrame("pelican extended", before, 1);

  basiccan(CAN0, 0);
  basiccan(CAN1, 1);
  before = irqCount;
  sendBasic(0x456, 1, one);
  expectFrame("basiccan standard", before, 0);

  /* Controller 0 back in PeliCAN for an extended frame. */
  pelican(CAN0, 0);
  before = irqCount;
  sendPeli(1, 0x0ABCDEF, 1, one);
  uartPuts("basiccan extended:");
  uartPuts(awaitInterrupt(before) ? " interrupt" : " dropped");
  putField("status", CAN1[Status], 2);
  uartPutc('\n');

  uartPuts("can: interrupts ");
  uartPutHex(irqCount);
  uartPutc('\n');
  uartFlush();
  psr &= ~0x20u;
  __asm__ volatile("wr %0, %%psr\n\tnop\n\tnop\n\tnop" : : "r"(psr));
  return 0;
}
