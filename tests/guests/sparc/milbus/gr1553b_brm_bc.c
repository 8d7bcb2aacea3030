/* The GR1553B as bus controller of a B1553BRM terminal 5 (brm_rt.c on the
 * other board): one transfer per 1 ms slot, the seven messages that
 * terminal waits for: four words to sub-address 1, three from
 * sub-address 2, one word to the illegal sub-address 30 twice, mode codes
 * 2, 17 (with a data word) and 18; the last descriptor raises the BC
 * event and a suspend branch ends the list. Prints the result words and
 * the words received. */
#include "leon3_uart.h"
#include "gr1553b_guest.h"

#define KEY 0x15520000u
#define SLOT_1MS 250u

enum { IRQ = 0x00 / 4, IRQ_ENABLE = 0x04 / 4, STAT_CFG = 0x40 / 4,
       ACTION = 0x44 / 4, NEXT = 0x48 / 4 };

struct element {
  unsigned w[4];
};

static struct element list[8] __attribute__((aligned(16)));
static unsigned short toRt[4] = {0x1111, 0x2222, 0x3333, 0x4444};
static unsigned short fromRt[3];
static unsigned short oneWord[1] = {0x00AA};
static unsigned short lastCommand[1];

static void descriptor(struct element *e, unsigned w0, unsigned w1,
                       const void *buffer) {
  e->w[0] = w0;
  e->w[1] = w1;
  e->w[2] = (unsigned)buffer;
  e->w[3] = 0xFFFFFFFF; /* the controller writes the result here */
}

int main(void) {
  unsigned irq = 0;
  volatile unsigned *bc = apbFind(0x04D, &irq);
  volatile unsigned *irqmp = apbFind(0x00D, 0);
  if (!bc || !irqmp) {
    uartPuts("bc: devices not found\n");
    return 1;
  }
  descriptor(&list[0], SLOT_1MS, 0x2824, toRt);    /* 4 words to sa 1 */
  descriptor(&list[1], SLOT_1MS, 0x2C43, fromRt);  /* 3 words from sa 2 */
  descriptor(&list[2], SLOT_1MS, 0x2BC1, oneWord); /* sa 30: illegal */
  descriptor(&list[3], SLOT_1MS, 0x2BC1, oneWord); /* and again */
  descriptor(&list[4], SLOT_1MS, 0x2C02, 0);       /* transmit status */
  descriptor(&list[5], SLOT_1MS, 0x2811, oneWord); /* sync with word */
  descriptor(&list[6], 1u << 27 | SLOT_1MS, 0x2C12, lastCommand);
  list[7].w[0] = 0x800000FF; /* always taken: suspend */
  list[7].w[1] = list[7].w[2] = list[7].w[3] = 0;

  irqEnableLine(irqmp, irq);
  bc[IRQ_ENABLE] = 1;
  bc[NEXT] = (unsigned)list;
  bc[ACTION] = KEY | 0x1; /* start the primary list */
  while (irqCount == 0)
    ;

  putWord("bc: interrupts", irqCount);
  putWord("bc: schedule states", bc[STAT_CFG] & 0x307);
  for (unsigned i = 0; i < 7; ++i) {
    uartPuts("bc: result ");
    uartPutc('0' + i);
    putWord("", list[i].w[3]);
  }
  for (unsigned i = 0; i < 3; ++i)
    putWord("bc: from rt5", fromRt[i]);
  putWord("bc: last command", lastCommand[0]);
  uartFlush();
  return 0;
}
