/* The B1553BRM of board b as remote terminal 5 in indexed buffer mode, for
 * the controller of brm_bc.c: subaddress 1 receives four words into a
 * buffer of one message, subaddress 2 transmits three, subaddress 30 is
 * illegal for receive commands, and mode codes 2, 17 and 18 have
 * descriptors of their own. Every descriptor asks for an interrupt on
 * each access. After the seven messages it prints the message blocks
 * (information word, data), the descriptors written back, the interrupt
 * log and the pending interrupts at each interrupt. */
#include "brm.h"

enum { Table = 0x200, Log = 0x40 };

/* A message block: its information word and N data words (the time tag
 * between them depends on when the controller started). */
static void printMessage(const char *what, unsigned at, unsigned n) {
  uartPuts(what);
  uartPuts(" information ");
  putHex4(CORE[at]);
  uartPuts(" data");
  for (unsigned i = 0; i < n; ++i) {
    uartPutc(' ');
    putHex4(CORE[at + 2 + i]);
  }
  uartPutc('\n');
}

static void descriptor(unsigned index, unsigned control, unsigned a) {
  volatile unsigned short *d = CORE + Table + 4 * index;
  d[0] = control;
  d[1] = a;
  d[2] = 0;
  d[3] = 0;
}

int main(void) {
  unsigned irq;
  brmRegs = brmFind(&irq);
  if (!brmRegs) {
    uartPuts("brm_rt: no B1553BRM\n");
    return 1;
  }
  unsigned psr = enableInterrupt(irq);

  brmRegs[AmbaAhbPageAddress] = CORE_PAGE;
  descriptor(1, 0x01C0, 0x1000);       /* receive SA 1, one message */
  descriptor(32 + 2, 0x0040, 0x1100);  /* transmit SA 2 */
  descriptor(30, 0x0040, 0x1180);      /* receive SA 30 */
  descriptor(96 + 2, 0x0040, 0x1200);  /* mode 2 */
  descriptor(64 + 17, 0x0040, 0x1210); /* mode 17, receive */
  descriptor(96 + 18, 0x0040, 0x1220); /* mode 18, transmit */
  CORE[0x1102] = 0x5A01;
  CORE[0x1103] = 0x5A02;
  CORE[0x1104] = 0x5A03;
  CORE[0x1222] = 0x0BEE;
  brmRegs[BrmLegalization + 1] = 1u << 14; /* receive SA 30 */
  brmRegs[BrmOperationAndStatus] = (5u << 11) | 0x0100;
  brmRegs[BrmInterruptMask] = 0xFFFF;
  brmRegs[BrmInterruptPointer] = Log;
  brmRegs[BrmCommandBlockPointer] = Table;
  brmRegs[BrmControl] = 0x1802; /* both channels, interrupt log */
  uartPuts("brm_rt: terminal ");
  putHex4(brmRegs[BrmOperationAndStatus] >> 11);
  uartPutc('\n');

  if (!awaitInterrupts(7))
    uartPuts("brm_rt: fewer than seven messages\n");
  printMessage("receive", 0x1000, 4);
  printMessage("transmit", 0x1100, 0);
  printMessage("illegal", 0x1180, 1);
  printMessage("illegal", 0x1183, 1);
  printMessage("mode 2", 0x1200, 0);
  printMessage("mode 17", 0x1210, 1);
  printMessage("mode 18", 0x1220, 0);
  putWords("descriptor 1", Table + 4, 4);
  putWords("descriptor 30", Table + 120, 4);
  putWords("descriptor mode 17", Table + 4 * (64 + 17), 4);
  printLog(Log);
  printInterrupts();
  uartPuts("current command ");
  putHex4(brmRegs[BrmCurrentCommand]);
  uartPutc('\n');
  uartFlush();
  disableTraps(psr);
  return 0;
}
