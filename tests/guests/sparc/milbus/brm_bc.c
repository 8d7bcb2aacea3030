/* The B1553BRM of board a as bus controller of terminal 5 (the B1553BRM
 * of board b, brm_rt.c): a chain of command blocks with a skip, a receive
 * and a transmit transfer, a transfer the terminal refuses as illegal and
 * that is retried once on the other bus, mode codes 2, 17 and 18, an
 * interrupt block, a minor frame of about 10 ms and a stop. Prints every
 * block as it was written back (control word, status words), the data
 * that came back, the interrupt log and the interrupts seen. */
#include "brm.h"

enum { Blocks = 0x100, Log = 0x40, Data = 0x400 };

static unsigned blockAt;

static void put(unsigned control, unsigned cw1, unsigned data,
                unsigned timer) {
  volatile unsigned short *b = CORE + blockAt;
  b[0] = control;
  b[1] = cw1;
  b[2] = 0;
  b[3] = data;
  b[4] = b[5] = b[6] = 0;
  b[7] = timer;
  blockAt += 8;
}

static void printBlock(const char *what, unsigned at) {
  uartPuts(what);
  uartPuts(" control ");
  putHex4(CORE[at]);
  uartPuts(" status ");
  putHex4(CORE[at + 4]);
  uartPutc('\n');
}

int main(void) {
  unsigned irq;
  brmRegs = brmFind(&irq);
  if (!brmRegs) {
    uartPuts("brm_bc: no B1553BRM\n");
    return 1;
  }
  uartPuts("brm_bc: B1553BRM at ");
  uartPutHex((unsigned)brmRegs);
  uartPuts(" interrupt ");
  putHex4(irq);
  uartPutc('\n');
  unsigned psr = enableInterrupt(irq);

  brmRegs[AmbaAhbPageAddress] = CORE_PAGE;
  CORE[Data + 0] = 0x1111;
  CORE[Data + 1] = 0x2222;
  CORE[Data + 2] = 0x3333;
  CORE[Data + 3] = 0x4444;
  CORE[Data + 0x20] = 0x00AA;
  blockAt = Blocks;
  put(0x1000, 0, 0, 24);                 /* skip 1 us */
  put(0x4000, 0x2824, Data, 0);          /* 4 words to subaddress 1 */
  put(0x4000, 0x2C43, Data + 0x10, 0);   /* 3 words from subaddress 2 */
  put(0x7400, 0x2BC1, Data + 0x20, 0);   /* illegal: one retry */
  put(0x4000, 0x2C02, 0, 0);             /* mode 2, transmit status */
  put(0x4000, 0x2811, Data + 0x20, 0);   /* mode 17 with a data word */
  put(0x4000, 0x2C12, Data + 0x30, 0);   /* mode 18, last command */
  put(0xA000, 0, 0, 0);                  /* interrupt 1 */
  put(0xE000, 0, 0, 156);                /* minor frame of 9.984 ms */
  put(0xE000, 0, 0, 0);                  /* waits for its end */
  put(0x0000, 0, 0, 0);                  /* stop: interrupt 5 */

  /* The terminal sets itself up meanwhile. */
  for (volatile unsigned spin = 0; spin < 2000; ++spin)
    ;
  brmRegs[BrmOperationAndStatus] = 0x0000;
  brmRegs[BrmInterruptMask] = 0xFFFF;
  brmRegs[BrmInterruptPointer] = Log;
  brmRegs[BrmCommandBlockPointer] = Blocks;
  brmRegs[BrmControl] = 0x8006; /* start, retry on the other bus, log */

  if (!awaitInterrupts(2))
    uartPuts("brm_bc: the chain did not stop\n");
  printBlock("receive", Blocks + 8);
  printBlock("transmit", Blocks + 16);
  putWords("data", Data + 0x10, 3);
  printBlock("illegal", Blocks + 24);
  printBlock("mode 2", Blocks + 32);
  printBlock("mode 17", Blocks + 40);
  printBlock("mode 18", Blocks + 48);
  putWords("data", Data + 0x30, 1);
  printLog(Log);
  printInterrupts();
  uartPuts("control ");
  putHex4(brmRegs[BrmControl]);
  uartPuts(" command block ");
  putHex4(brmRegs[BrmCommandBlockPointer]);
  uartPuts(" current command ");
  putHex4(brmRegs[BrmCurrentCommand]);
  uartPutc('\n');
  uartFlush();
  disableTraps(psr);
  return 0;
}
