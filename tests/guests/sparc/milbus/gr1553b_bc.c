/* The GR1553B as bus controller: a primary list of 1 ms slots with a
 * transfer of each kind to terminal 5 (the GR1553B of the other board) and
 * terminal 6 (the test device), a broadcast, the mode codes 2, 17, 18 and
 * 19, a branch over a descriptor and a last descriptor that raises the BC
 * event through the IRQMP; an asynchronous transfer fills the first slot.
 * Prints the result words, the words received and the states after. */
#include "leon3_uart.h"
#include "gr1553b_guest.h"

#define KEY 0x15520000u
#define SLOT_1MS 250u

enum { IRQ = 0x00 / 4, IRQ_ENABLE = 0x04 / 4, STAT_CFG = 0x40 / 4,
       ACTION = 0x44 / 4, NEXT = 0x48 / 4, ASYNC_NEXT = 0x4C / 4,
       RING_POS = 0x58 / 4 };

struct element {
  unsigned w[4];
};

static struct element list[12] __attribute__((aligned(16)));
static struct element async[2] __attribute__((aligned(16)));
static unsigned short toRt[4] = {0x1111, 0x2222, 0x3333, 0x4444};
static unsigned short fromRt[4];
static unsigned short broadcast[2] = {0xB0B0, 0xB1B1};
static unsigned short syncWord[1] = {0x1234};
static unsigned short lastCommand[1], bitWord[1];
static unsigned short asyncWord[1] = {0xA5A5};

static void descriptor(struct element *e, unsigned w0, unsigned w1,
                       const void *buffer) {
  e->w[0] = w0;
  e->w[1] = w1;
  e->w[2] = (unsigned)buffer;
  e->w[3] = 0xFFFFFFFF; /* the controller writes the result here */
}

static void branch(struct element *e, unsigned w0, const void *target) {
  e->w[0] = w0;
  e->w[1] = (unsigned)target;
  e->w[2] = e->w[3] = 0;
}

int main(void) {
  unsigned irq = 0;
  volatile unsigned *bc = apbFind(0x04D, &irq);
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  if (!bc || !irqmp) {
    uartPuts("bc: devices not found\n");
    return 1;
  }
  putWord("bc: irq", irq);

  descriptor(&list[0], SLOT_1MS, 0x2824, toRt);    /* BC to RT 5 sa 1 */
  descriptor(&list[1], SLOT_1MS, 0x2C44, fromRt);  /* RT 5 sa 2 to BC */
  descriptor(&list[2], SLOT_1MS, 6u << 21 | 2u << 16 | 0x2862, (void *)1);
  descriptor(&list[3], SLOT_1MS, 0xF822, broadcast);
  descriptor(&list[4], SLOT_1MS, 0x2C02, 0);        /* transmit status */
  descriptor(&list[5], SLOT_1MS, 0x2811, syncWord); /* sync with word */
  descriptor(&list[6], SLOT_1MS, 0x2C12, lastCommand);
  descriptor(&list[7], SLOT_1MS, 0x2C13, bitWord);
  branch(&list[8], 0x820000FF, &list[10]); /* always taken: jump */
  descriptor(&list[9], SLOT_1MS, 0x3C02, 0); /* jumped over */
  descriptor(&list[10], 1u << 27 | SLOT_1MS, 0x2C02, 0);
  branch(&list[11], 0x800000FF, 0); /* always taken: suspend */
  descriptor(&async[0], 25, 0x2881, asyncWord);       /* 100 us: fits */
  descriptor(&async[1], 1u << 29 | 25, 0x2C02, 0);    /* exclusive: waits */

  irqEnableLine(irqmp, irq);
  bc[IRQ_ENABLE] = 1;
  bc[NEXT] = (unsigned)list;
  bc[ASYNC_NEXT] = (unsigned)async;
  bc[ACTION] = KEY | 0x101; /* start both lists */
  while (irqCount == 0)
    ;
  bc[ACTION] = KEY | 0x200; /* stop the asynchronous list */

  putWord("bc: interrupts", irqCount);
  putWord("bc: irq register", bc[IRQ]);
  putWord("bc: ring is the last descriptor",
          bc[RING_POS] == (unsigned)&list[10]);
  putWord("bc: schedule states", bc[STAT_CFG] & 0x307);
  for (unsigned i = 0; i < 11; ++i) {
    if (i == 8)
      continue;
    uartPuts("bc: result ");
    uartPutc('0' + i / 10);
    uartPutc('0' + i % 10);
    putWord("", list[i].w[3]);
  }
  putWord("bc: async result 0", async[0].w[3]);
  putWord("bc: async result 1", async[1].w[3]);
  for (unsigned i = 0; i < 4; ++i)
    putWord("bc: from rt5", fromRt[i]);
  putWord("bc: last command", lastCommand[0]);
  putWord("bc: bit word", bitWord[0]);
  uartFlush();
  return 0;
}
